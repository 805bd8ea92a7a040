// The saved player record: level, scores, the largest ball and the balls on the board, kept
// as one line of compact JSON in "Config.txt".
#pragma once

#include <vector>

// One saved ball: its creation stamp, anchored position in the container and value.
struct SphereInfo {
    int id = 0;
    std::vector<double> pos;
    double num = 0;

    template <class V>
    void Fields(V& v) {
        v("id", id);
        v("pos", pos);
        v("num", num);
    }
};

struct ClassPlayerInfo {
    int level = 1;
    int exp = 0;
    int maxScore = 0;
    int levelScore = 0;
    int score = 0;
    int maxLevel = 0;
    std::vector<SphereInfo> listSphereInfo;

    template <class V>
    void Fields(V& v) {
        v("level", level);
        v("exp", exp);
        v("maxScore", maxScore);
        v("levelScore", levelScore);
        v("score", score);
        v("maxLevel", maxLevel);
        v("listSphereInfo", listSphereInfo);
    }
};

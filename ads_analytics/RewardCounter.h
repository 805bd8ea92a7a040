// The count of rewarded videos that granted their reward ("RVNUM"), which the rewarded-video
// placement raises and reports at 3, 5 and 7. The board's hub keeps it; the ads sit below
// the board, so they own this interface and the hub implements it: while a hub is the
// registered one it is Current(); without one a reward is not counted. Frame-loop thread only.
#pragma once

#include <functional>

class RewardCounter {
public:
    virtual ~RewardCounter() = default;

    virtual int RVNUM() const = 0;
    virtual void SetRVNUM(int value) = 0;

    // The counter in use, or null.
    static RewardCounter* Current() { return Source() ? Source()() : nullptr; }
    // Sets where Current() comes from; the board's hub names itself when it wakes.
    static void SetSource(std::function<RewardCounter*()> source) { Source() = std::move(source); }

private:
    static std::function<RewardCounter*()>& Source() {
        static std::function<RewardCounter*()> source;
        return source;
    }
};

// The backend's update record: the latest and the minimum ("force") version codes as decimal
// texts, the dialog's title and description, and the package's download address.
#pragma once

#include <string>

struct UpdateConfig {
    std::string latest_version;
    std::string force_version;
    std::string path;
    std::string title;
    std::string des;

    template <class V>
    void Fields(V& v) {
        v("latest_version", latest_version);
        v("force_version", force_version);
        v("path", path);
        v("title", title);
        v("des", des);
    }
};

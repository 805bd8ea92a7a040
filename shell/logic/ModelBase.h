// Data models that announce value changes to their listeners.
#pragma once

#include <any>
#include <functional>
#include <string>
#include <vector>

class ValueUpdateEventArgs {
public:
    ValueUpdateEventArgs() = default;
    ValueUpdateEventArgs(std::string key_, std::any newValue_) : key(std::move(key_)), newValue(std::move(newValue_)) {}

    std::string key;
    std::any newValue;
};

class ModelBase {
public:
    using Handler = std::function<void(ModelBase& sender, const ValueUpdateEventArgs& args)>;

    virtual ~ModelBase() = default;

    // The ValueUpdateEvent: handlers are called in the order they were added.
    int AddValueUpdateListener(Handler handler);
    void RemoveValueUpdateListener(int id);

    void DispatchValueUpdateEvent(const std::string& key, std::any newValue);
    void DispatchValueUpdateEvent(const ValueUpdateEventArgs& args);

private:
    std::vector<std::pair<int, Handler>> ValueUpdateEvent;
    int m_nextId = 1;
};

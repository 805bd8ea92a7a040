// Logic components: one per logic class, created on first request on the hidden node
// "_LogicMgr" and kept for the run.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Node.h"
#include "platform/core/Object.h"

#include <map>
#include <typeindex>

class LogicBase : public zp::Component {};

class LogicMgr : public zp::Component {
public:
    // The manager, created with its node on first use; nothing once the app is quitting.
    static LogicMgr* GetInstance();
    static bool hasInstance() { return static_cast<bool>(mInstance); }
    // Set when the app quits (GetInstance sees the runtime's quit request): from then on
    // GetInstance makes nothing.
    static bool isDestroying;

    template <class T>
    T* GetLogic() {
        const std::type_index key(typeid(T));
        if (auto it = dictionary.find(key); it != dictionary.end()) {
            if (auto* found = dynamic_cast<T*>(it->second.Get())) return found;
        }
        T* logic = GetNode()->AddComponent<T>();
        dictionary[key] = zp::Ref<LogicBase>(logic);
        return logic;
    }

    void OnDestroy() override;

    std::map<std::type_index, zp::Ref<LogicBase>> dictionary;

private:
    static zp::Ref<LogicMgr> mInstance;
};

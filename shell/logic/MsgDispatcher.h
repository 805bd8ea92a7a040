// String-keyed messages between screens: receivers register callbacks under a message name,
// senders send a list of values to everything registered under it.
#pragma once

#include "platform/core/Object.h"

#include <any>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

// Marker interfaces of components that receive or send messages.
class IMsgReceiver {
public:
    virtual ~IMsgReceiver() = default;
};
class IMsgSender {
public:
    virtual ~IMsgSender() = default;
};

namespace VoidDelegate {

// A callback taking a list of values. Two delegates are equal when they are copies of one
// another, or when both were bound to the same method of the same object (Bind), so that a
// receiver registering the same handler twice is recognised.
class WithParams {
public:
    using Params = std::vector<std::any>;
    using Fn = std::function<void(const Params&)>;

    WithParams() = default;
    // Implicit, so that a lambda can be passed where a delegate is expected.
    WithParams(Fn fn) : m_fn(std::move(fn)), m_identity(std::make_shared<Identity>()) {}

    template <class T>
    static WithParams Bind(T* object, void (T::*method)(const Params&)) {
        WithParams d([object, method](const Params& p) { (object->*method)(p); });
        d.m_identity->object = object;
        d.m_identity->type = &typeid(method);
        static_assert(sizeof(method) <= sizeof(d.m_identity->method));
        std::memcpy(d.m_identity->method, &method, sizeof(method));
        d.m_identity->methodSize = sizeof(method);
        return d;
    }

    explicit operator bool() const { return static_cast<bool>(m_fn); }
    void operator()(const Params& params) const {
        if (m_fn) m_fn(params);
    }
    bool operator==(const WithParams& other) const;

private:
    struct Identity {
        const void* object = nullptr;
        const std::type_info* type = nullptr;
        unsigned char method[32] = {};
        std::size_t methodSize = 0;
    };
    Fn m_fn;
    std::shared_ptr<Identity> m_identity;
};

} // namespace VoidDelegate

struct LogicMsgHandler {
    IMsgReceiver* receiver = nullptr;
    // Receivers that are runtime objects are watched: once deleted they read as null.
    zp::Ref<zp::Object> watched;
    bool isObject = false;
    VoidDelegate::WithParams callback;

    IMsgReceiver* Receiver() const { return (isObject && !watched) ? nullptr : receiver; }
};

class MsgDispatcher {
public:
    static void RegisterMsg(IMsgReceiver* receiver, const std::string& msgName, VoidDelegate::WithParams callback);
    static void CancelLogicMsg(IMsgReceiver* receiver, const std::string& msgName, bool isAll);
    static void CancelLogicMsg();
    static void SendMsg(IMsgSender* sender, const std::string& msgName, const VoidDelegate::WithParams::Params& paramList);

    static const std::map<std::string, std::vector<LogicMsgHandler>>& Handlers() { return mMsgHandlerDict(); }

private:
    static std::map<std::string, std::vector<LogicMsgHandler>>& mMsgHandlerDict();
};

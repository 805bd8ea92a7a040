// The player's values kept on the backend by key, as the withdrawal state stores and reads
// them, and the player's active days. The economy sits below the backend client, so it owns
// this interface and the client implements it: while a client is the registered one it is
// Current(); without one the values are neither stored nor read nor reported (as with no
// backend at all). Frame-loop thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

class RemoteValues {
public:
    virtual ~RemoteValues() = default;

    // Stores `value` under `key`; `action` runs once the backend confirmed it.
    virtual void SetKeyValue(const std::string& key, const std::string& value, std::function<void()> action) = 0;
    // Reads the value under `key`: nothing when the backend has none or did not answer.
    virtual void GetKeyValue(const std::string& key, std::function<void(std::optional<std::string>)> call) = 0;
    // Reports today as an active day; the backend decides whether the day is new and its day
    // count becomes WithdrawalData::ActivityDayNumber. `done` runs at most once, with whether
    // the backend answered; it is dropped unrun when the client goes before the answer.
    virtual void ReportActiveDay(std::function<void(bool)> done) = 0;
    // What counts a confirmed store as one of the start-up answers the loading screen waits for.
    virtual std::function<void()> CountAsStartUpAnswer() = 0;

    // The provider in use, or null.
    static RemoteValues* Current() { return Source() ? Source()() : nullptr; }
    // Sets where Current() comes from; the backend client names itself when it wakes.
    static void SetSource(std::function<RemoteValues*()> source) { Source() = std::move(source); }

private:
    static std::function<RemoteValues*()>& Source() {
        static std::function<RemoteValues*()> source;
        return source;
    }
};

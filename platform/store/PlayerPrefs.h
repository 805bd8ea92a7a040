// Static access to the run's preference store, the way game code reads and writes its
// settings and counters ("isMute", "key_current_money", ...). The program (or a test) binds
// the store it opened; until then, and after Unbind, values live in a store kept in memory.
#pragma once

#include "platform/store/PreferenceStore.h"

#include <string>
#include <string_view>

namespace zp {

class PlayerPrefs {
public:
    static void Bind(PreferenceStore* store);
    static void Unbind(const PreferenceStore* store);
    static PreferenceStore& Store();

    static void SetInt(std::string_view key, int value) { Store().SetInt(key, value); }
    static void SetFloat(std::string_view key, float value) { Store().SetFloat(key, value); }
    static void SetString(std::string_view key, std::string_view value) { Store().SetString(key, value); }
    static int GetInt(std::string_view key, int defaultValue = 0) { return Store().GetInt(key, defaultValue); }
    static float GetFloat(std::string_view key, float defaultValue = 0) { return Store().GetFloat(key, defaultValue); }
    static std::string GetString(std::string_view key, std::string_view defaultValue = {}) {
        return Store().GetString(key, defaultValue);
    }
    static bool HasKey(std::string_view key) { return Store().HasKey(key); }
    static void DeleteKey(std::string_view key) { Store().DeleteKey(key); }
    static void DeleteAll() { Store().DeleteAll(); }
};

// Binds a store for the lifetime of a scope (tests, the program's main).
class ScopedPlayerPrefs {
public:
    explicit ScopedPlayerPrefs(PreferenceStore& store) : m_store(&store) { PlayerPrefs::Bind(m_store); }
    ~ScopedPlayerPrefs() { PlayerPrefs::Unbind(m_store); }
    ScopedPlayerPrefs(const ScopedPlayerPrefs&) = delete;
    ScopedPlayerPrefs& operator=(const ScopedPlayerPrefs&) = delete;

private:
    PreferenceStore* m_store;
};

} // namespace zp

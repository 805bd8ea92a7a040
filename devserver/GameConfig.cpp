/*
 * Reads the game's JSON config file and takes from it the key, IV, tier key, app ids and WeChat
 * settings for the backend. Each failing step returns nothing with a message naming the file. The
 * remaining options keep the defaults of BackendOptions, so a caller should copy only the fields
 * read here.
 */
#include "devserver/BackendOptions.h"

#include "platform/json/JsonText.h"
#include "platform/json/NumberFormat.h"
#include "platform/store/FileIO.h"

#include <utility>

namespace zp::devserver {
namespace {

std::optional<BackendOptions> Failure(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return std::nullopt;
}

} // namespace

std::optional<BackendOptions> OptionsFromGameConfig(const std::filesystem::path& file, std::string* error) {
    const std::string quoted = "'" + file.string() + "'";
    // Checked before reading so that a wrong path gets a clearer message than a failed read.
    if (!FileExists(file)) return Failure(error, "the config file " + quoted + " does not exist");
    std::optional<std::string> text = ReadTextFile(file);
    if (!text) return Failure(error, "cannot read the config file " + quoted);
    json::Json root;
    if (json::Result parsed = json::ParseJsonText(*text, root); !parsed) {
        return Failure(error, "the config file " + quoted + " is not valid JSON: " + parsed.error);
    }
    if (!root.is_object()) return Failure(error, "the config file " + quoted + " must hold a JSON object of texts");

    // Missing keys read as empty; a key of another type is damage, reported by name only.
    std::string problem;
    auto textOf = [&](const char* key) -> std::string {
        auto it = root.find(key);
        if (it == root.end() || it->is_null()) return {};
        if (!it->is_string()) {
            // Only the first problem is kept; reading goes on and the failure is reported once,
            // after all the keys.
            if (problem.empty()) problem = std::string("the value of \"") + key + "\" must be a text";
            return {};
        }
        return it->get<std::string>();
    };

    BackendOptions options;
    options.payloadKey = textOf("aes_key");
    options.iv = textOf("aes_iv");
    options.wxAppId = textOf("wx_app_id");
    options.wxAppSecret = textOf("wx_app_secret");
    // A missing or empty text leaves the default tier key in place instead of blanking it.
    if (std::string key = textOf("config_key"); !key.empty()) options.tierConfigKey = std::move(key);
    for (const char* key : {"backend_app_id", "backend_test_app_id"}) {
        const std::string value = textOf(key);
        if (value.empty()) continue;
        std::optional<int> id = ParseInt(value);
        // The ids are stored as texts in the file: "12" is accepted, "0" and "-3" are not, and an
        // empty or missing one is skipped.
        if (!id || *id <= 0) {
            if (problem.empty()) problem = std::string("\"") + key + "\" must be a positive whole number";
            continue;
        }
        options.appIds.push_back(*id);
    }
    // Must come before the length checks: an "aes_key" of the wrong type reads as empty and would
    // otherwise be reported as unusable instead of as not being a text.
    if (!problem.empty()) return Failure(error, "the config file " + quoted + ": " + problem);
    if (options.payloadKey.size() != 16) {
        return Failure(error, "the config file " + quoted + " has no usable \"aes_key\" (16 characters)");
    }
    if (options.iv.size() != 16) {
        return Failure(error, "the config file " + quoted + " has no usable \"aes_iv\" (16 characters)");
    }
    return options;
}

} // namespace zp::devserver

// The on-screen console: mirrors the app's log on the device, newest line last, coloured by
// level. Lines may come from any thread; they reach the label on the frame loop.
//
// It keeps the most recent kMaxLines lines and at most kMaxBytes of text (a line is cut at
// kMaxLineBytes), and rebuilds the label only in a frame in which lines arrived.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/core/Object.h"
#include "platform/ui/Text.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class debugBats : public zp::Component {
public:
    static constexpr std::size_t kMaxLines = 200;
    static constexpr std::size_t kMaxBytes = 64 * 1024;
    static constexpr std::size_t kMaxLineBytes = 2048;
    static constexpr float kContentWidth = 200;
    static constexpr float kLineHeight = 23.5f;
    static constexpr float kHiddenX = -9990;

    // The first console created; null once it is gone.
    static debugBats* Instance();

    zp::Ref<zp::Text> logText;  // the label showing the log
    zp::Ref<zp::Node> content;  // the scroll content rectangle, sized to the lines shown
    int count = 0;              // lines added since the console started
    std::string MyStrBulder;    // the text shown: the kept lines, oldest first
    bool isShow = false;        // whether the console is on screen

    debugBats();
    ~debugBats() override;

    // Shows a hidden console or hides a shown one, by moving the first child on or off
    // screen (and switching it on or off). F12 in the window does the same.
    void ShowHide();

    // A button of the console's command bar: `label` on it, `run` on a tap (on the frame
    // loop). Commands added later join the bar of a console that exists. A second command of
    // one label replaces the first. For trying what no flow of the game reaches yet.
    static void AddCommand(const std::string& label, std::function<void()> run);
    static void RemoveCommand(const std::string& label);

    // Lines currently kept, oldest first (each ends with "\n").
    const std::deque<std::string>& Lines() const { return m_lines; }
    // "<color=#FF0000>" + message + "</color>" and so on by level.
    static std::string ColorLine(const zp::LogEntry& entry);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct Inbox;

    void BuildDefaultView();
    // Places the first child for isShow.
    void ApplyShown();
    // The command bar's buttons, made again when the commands changed.
    void BuildCommandBar();
    void Subscribe();
    void Unsubscribe();
    // Moves what arrived since the last tick into the kept lines; true when any came.
    bool Drain();
    void Append(const zp::LogEntry& entry);
    void Rebuild();

    std::shared_ptr<Inbox> m_inbox;
    int m_subscription = 0;
    std::deque<std::string> m_lines;
    std::size_t m_bytes = 0;
    int m_commandsSeen = -1;  // the commands' version the bar was built for
    zp::Ref<zp::Node> m_commandBar;
};

// Template type "debugBats": { "type": "debugBats", "logText": "Panel/Scroll/Content/Text",
// "content": "Panel/Scroll/Content" }. Without a label the console builds its own view.
void RegisterDebugBatsComponent();

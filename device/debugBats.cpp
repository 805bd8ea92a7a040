/*
 * Collects log entries from whichever thread logs them and shows them as coloured, numbered lines
 * on the frame loop. The log subscriber pushes into the mutex-guarded Inbox; Update drains it,
 * Append adds and trims the kept lines, and Rebuild writes them to the label. Awake builds a view
 * if no label was given, then subscribes and places the panel; OnDestroy ends the subscription.
 * The command list is shared by all consoles and has no lock; its version tells Update when to
 * remake the buttons.
 */
#include "device/debugBats.h"

#include "platform/core/Runtime.h"
#include "platform/core/Template.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/UiSystem.h"

#include <mutex>
#include <vector>

namespace {
// Set by the constructor only while it refers to no console, so a later console does not displace
// a living first one.
zp::Ref<debugBats> g_instance;

// The command bar's commands, in the order they came; the version rises with every change.
// Frame loop only.
struct Commands {
    std::vector<std::pair<std::string, std::function<void()>>> list;
    int version = 0;
};
Commands& TheCommands() {
    // Built on first use, so commands can be added before any console exists.
    static Commands commands;
    return commands;
}

constexpr float kCommandBarHeight = 90;
constexpr float kCommandWidth = 220;

// Cuts `text` to at most `limit` bytes without splitting a UTF-8 sequence.
std::string_view CutUtf8(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    // Bytes of the form 10xxxxxx continue a character, so the cut backs up to a lead byte: with a
    // three-byte character at 2046..2048 and a limit of 2048, end goes from 2048 to 2046 and the
    // whole character is left out.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}
} // namespace

// What the log subscriber hands over. Shared with the subscriber, so a log call that is
// still running on another thread when the console goes away touches only this.
struct debugBats::Inbox {
    std::mutex mutex;
    std::vector<zp::LogEntry> entries;  // at most kMaxLines, newest last
    int dropped = 0;                    // older entries let go before they were shown

    void Push(const zp::LogEntry& entry) {
        // Copying and cutting happen before the lock is taken, so other logging threads wait only
        // for the move into the list.
        zp::LogEntry copy{entry.level, std::string(CutUtf8(entry.message, kMaxLineBytes))};
        if (copy.message.size() < entry.message.size()) copy.message += "…";
        std::lock_guard lock(mutex);
        entries.push_back(std::move(copy));
        // A flood between two frames keeps only what could be shown anyway.
        if (entries.size() > 2 * kMaxLines) {
            // Trimming waits until the list passes twice kMaxLines and then returns it to
            // kMaxLines, so the front is not shifted on every push: entry 401 lets the oldest 201
            // go.
            const std::size_t excess = entries.size() - kMaxLines;
            entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(excess));
            dropped += static_cast<int>(excess);
        }
    }
};

debugBats* debugBats::Instance() { return g_instance.Get(); }

debugBats::debugBats() : m_inbox(std::make_shared<Inbox>()) {
    if (!g_instance.Get()) g_instance = this;
}

// Covers a console that goes away without OnDestroy; after OnDestroy this does nothing, as
// m_subscription is already 0.
debugBats::~debugBats() { Unsubscribe(); }

std::string debugBats::ColorLine(const zp::LogEntry& entry) {
    const char* open = "<color=#000000>";
    if (entry.level == zp::LogLevel::Error) {
        open = "<color=#FF0000>";
    } else if (entry.level == zp::LogLevel::Warning) {
        open = "<color=#EEEE00>";
    }
    std::string line(open);
    line.append(entry.message).append("</color>");
    return line;
}

void debugBats::Awake() {
    // A label from the template means the scene brings its own view; no command bar is made then,
    // and Update skips that step.
    if (!logText) BuildDefaultView();
    Subscribe();
    ApplyShown();
}

void debugBats::OnDestroy() {
    Unsubscribe();
    if (g_instance.Get() == this) g_instance.Reset();
}

void debugBats::Subscribe() {
    if (m_subscription) return;
    // The lambda captures no console pointer. Its lock() keeps the Inbox alive for the length of
    // one Push and yields nothing once the console's own share is gone.
    std::weak_ptr<Inbox> weak = m_inbox;
    m_subscription = zp::Log::Subscribe([weak](const zp::LogEntry& entry) {
        if (auto inbox = weak.lock()) inbox->Push(entry);
    });
}

void debugBats::Unsubscribe() {
    if (!m_subscription) return;
    zp::Log::Unsubscribe(m_subscription);
    m_subscription = 0;
}

void debugBats::Update() {
    for (zp::Key key : zp::UiSystem::Of(GetRuntime()).Pointer().Keys()) {
        if (key == zp::Key::F12) ShowHide();
    }
    // m_commandsSeen starts at -1 and the version at 0, so a new bar is filled at the first
    // Update, including commands added before it existed.
    if (m_commandBar && m_commandsSeen != TheCommands().version) BuildCommandBar();
    if (Drain()) Rebuild();
}

void debugBats::AddCommand(const std::string& label, std::function<void()> run) {
    Commands& commands = TheCommands();
    // The old entry is removed and the new one appended, so a replaced command moves to the end of
    // the bar.
    std::erase_if(commands.list, [&](const auto& c) { return c.first == label; });
    commands.list.emplace_back(label, std::move(run));
    ++commands.version;
}

void debugBats::RemoveCommand(const std::string& label) {
    Commands& commands = TheCommands();
    if (std::erase_if(commands.list, [&](const auto& c) { return c.first == label; }) > 0) ++commands.version;
}

void debugBats::BuildCommandBar() {
    zp::Node* bar = m_commandBar.Get();
    m_commandsSeen = TheCommands().version;
    for (zp::Node* old : bar->Children()) GetRuntime().Destroy(old);
    // Buttons start at x = 10, 240, 470 and so on, each 220 wide with a gap of 10.
    float x = 10;
    for (const auto& [label, run] : TheCommands().list) {
        zp::Node* button = GetRuntime().CreateNode("Btn_" + label, bar);
        button->SetAnchors({0, 0.5f}, {0, 0.5f});
        button->SetPivot({0, 0.5f});
        button->SetRectSize({kCommandWidth, kCommandBarHeight - 20});
        button->SetLocalPosition({x, 0, 0});
        x += kCommandWidth + 10;
        auto* back = button->AddComponent<zp::Image>();
        back->color = zp::Color(0.2f, 0.45f, 0.9f, 1);
        // Looked up when tapped: a command replaced meanwhile runs as it is now.
        button->AddComponent<zp::Button>()->onClick.AddListener([name = label] {
            for (const auto& [l, command] : TheCommands().list) {
                // Returning with the call ends the walk, because the command may itself change the
                // list being iterated.
                if (l == name && command) return command();
            }
        });
        zp::Node* caption = GetRuntime().CreateNode("Text", button);
        caption->SetAnchors({0, 0}, {1, 1});
        caption->SetSizeDelta({0, 0});
        auto* text = caption->AddComponent<zp::Text>();
        text->text = label;
        text->fontSize = 36;
        text->color = zp::Color(1, 1, 1, 1);
        text->alignment = zp::TextAnchor::MiddleCenter;
        // The caption covers the whole button, so it must not take the taps meant for it.
        text->raycastTarget = false;
    }
}

bool debugBats::Drain() {
    std::vector<zp::LogEntry> arrived;
    int dropped = 0;
    {
        std::lock_guard lock(m_inbox->mutex);
        // Swapping takes the whole batch at once; the lines are formatted after the lock is
        // released, without holding up threads that log.
        arrived.swap(m_inbox->entries);
        dropped = m_inbox->dropped;
        m_inbox->dropped = 0;
    }
    count += dropped;
    for (const zp::LogEntry& entry : arrived) Append(entry);
    return dropped > 0 || !arrived.empty();
}

void debugBats::Append(const zp::LogEntry& entry) {
    std::string line = std::to_string(count) + ":" + ColorLine(entry) + "\n";
    ++count;
    // Counts the stored line with its number, colour tags and newline. It must stay the sum over
    // m_lines, because the trimming below and the reserve in Rebuild rely on it.
    m_bytes += line.size();
    m_lines.push_back(std::move(line));
    // The newest line always stays.
    while (m_lines.size() > 1 && (m_lines.size() > kMaxLines || m_bytes > kMaxBytes)) {
        m_bytes -= m_lines.front().size();
        m_lines.pop_front();
    }
}

void debugBats::Rebuild() {
    MyStrBulder.clear();
    MyStrBulder.reserve(m_bytes);
    for (const std::string& line : m_lines) MyStrBulder += line;
    if (zp::Text* label = logText.Get()) label->text = MyStrBulder;
    if (zp::Node* rect = content.Get()) {
        // Each kept line counts as one row, so 200 lines make a height of 4700.
        rect->SetRectSize({kContentWidth, static_cast<float>(m_lines.size()) * kLineHeight});
    }
}

void debugBats::ShowHide() {
    isShow = !isShow;
    ApplyShown();
}

void debugBats::ApplyShown() {
    // Without a child there is nothing to move, though ShowHide has still flipped isShow.
    if (GetNode()->ChildCount() == 0) return;
    zp::Node* panel = GetNode()->Child(0);
    panel->SetLocalPosition(isShow ? zp::Vec3(0, 0, 0) : zp::Vec3(kHiddenX, 0, 0));
    // Off screen it is also off: its text (up to the whole buffer) is neither laid out nor
    // drawn, its list not scrolled, while nobody can see it. The buffer keeps filling.
    panel->SetActive(isShow);
}

void debugBats::BuildDefaultView() {
    zp::Node* self = GetNode();
    // Its own canvas, drawn above every layer of the game.
    if (!self->GetComponent<zp::Canvas>()) {
        auto* canvas = self->AddComponent<zp::Canvas>();
        canvas->overrideSorting = true;
        canvas->sortingOrder = 5000;
        self->AddComponent<zp::GraphicRaycaster>();
    }
    // The first child is what ShowHide moves; it starts off screen.
    zp::Runtime& runtime = GetRuntime();
    zp::Node* panel = runtime.CreateNode("Console", self);
    // ApplyShown takes Child(0), so the panel must come before any child the node already has.
    panel->SetSiblingIndex(0);
    panel->SetAnchors({0, 0}, {1, 1});
    panel->SetSizeDelta({0, 0});
    panel->SetLocalPosition({kHiddenX, 0, 0});
    auto* background = panel->AddComponent<zp::Image>();
    background->color = zp::Color(1, 1, 1, 0.85f);

    // The command bar along the top, above the log.
    zp::Node* bar = runtime.CreateNode("Commands", panel);
    bar->SetAnchors({0, 1}, {1, 1});
    bar->SetPivot({0.5f, 1});
    bar->SetSizeDelta({0, kCommandBarHeight});
    bar->SetLocalPosition({0, 0, 0});
    bar->AddComponent<zp::Image>()->color = zp::Color(0.9f, 0.9f, 0.9f, 1);
    m_commandBar = bar;

    zp::Node* body = runtime.CreateNode("Content", panel);
    body->SetAnchors({0, 1}, {0, 1});
    // Pinned by its top left corner, the content grows downwards when Rebuild raises its height.
    body->SetPivot({0, 1});
    body->SetRectSize({kContentWidth, 0});
    auto* scroll = panel->AddComponent<zp::ScrollRect>();
    scroll->content = body;
    scroll->horizontal = false;

    zp::Node* label = runtime.CreateNode("Text", body);
    label->SetAnchors({0, 0}, {1, 1});
    label->SetSizeDelta({0, 0});
    auto* text = label->AddComponent<zp::Text>();
    text->fontSize = 20;
    // 23.5 / 20 = 1.175 keeps the spacing in step with the rows Rebuild counts; the divisor is the
    // fontSize set above, so the two change together.
    text->lineSpacing = kLineHeight / 20.0f;
    text->horizontalOverflow = zp::HorizontalWrapMode::Overflow;
    text->verticalOverflow = zp::VerticalWrapMode::Overflow;
    text->raycastTarget = false;

    logText = text;
    content = body;
    // A built view starts hidden whatever isShow was before; ApplyShown in Awake then switches the
    // panel off.
    isShow = false;
}

void RegisterDebugBatsComponent() {
    zp::ComponentRegistry::Global().Register<debugBats>(
        "debugBats", [](debugBats& console, const nlohmann::json& j, zp::TemplateContext& ctx) {
            if (j.contains("logText")) {
                if (zp::Node* node = ctx.ReadNode(j, "logText")) {
                    console.logText = node->GetComponent<zp::Text>();
                    // A node without a Text fails the template here, whereas leaving logText out
                    // is allowed and makes Awake build the view.
                    if (!console.logText) ctx.Fail("debugBats: 'logText' has no Text");
                }
            }
            if (j.contains("content")) console.content = ctx.ReadNode(j, "content");
            ctx.Read(j, "isShow", console.isShow);
        });
}

// Test helpers: a component that records its lifecycle calls into a shared journal.
#pragma once

#include "platform/core/Runtime.h"

#include <memory>
#include <string>
#include <vector>

namespace zp::test {

using Journal = std::vector<std::string>;

// The journal is a shared pointer, so several recorders can write to one list and the order of
// calls across components can be read from it.
class Recorder : public Component {
public:
    std::shared_ptr<Journal> journal;
    std::string label = "R";

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override {
        // The count goes up even when logUpdates is false, so a test can count frames without
        // filling the journal.
        ++updates;
        if (logUpdates) Note("Update");
    }
    void LateUpdate() override {
        if (logUpdates) Note("LateUpdate");
    }
    void FixedUpdate() override {
        ++fixedUpdates;
        if (logUpdates) Note("FixedUpdate");
    }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

    void Note(const std::string& what) {
        // With no journal set the note is dropped; otherwise label "R" and "Awake" give the entry
        // "R.Awake".
        if (journal) journal->push_back(label + "." + what);
    }

    int updates = 0;
    int fixedUpdates = 0;
    bool logUpdates = false;
};

inline RuntimeOptions FixedOptions() {
    RuntimeOptions o;
    o.fixedStep = true;
    o.seed = 42;
    // Each call makes a new clock, so runtimes built from separate calls do not share time.
    o.clock = std::make_shared<ManualClock>();
    return o;
}

} // namespace zp::test

#pragma once

#include <deque>
#include <filesystem>
#include <vector>

#include "opal/inspector/file_dialog.hpp"

namespace test {

// Answers dialogs from a script (an empty answer once the script is used up) and records what
// was asked; installed for its lifetime, so no test reaches the desktop's chooser.
class ScriptedFileDialog final : public Opal::FileDialogBackend {
public:
    struct Request {
        Opal::FileDialogKind kind;
        Opal::FileFilterList filters;
        bool flagWhileOpen;
    };

    explicit ScriptedFileDialog(std::deque<std::filesystem::path> answers = {}) : answers(std::move(answers)) {
        Opal::FileDialog::setBackend(this);
    }
    ~ScriptedFileDialog() override { Opal::FileDialog::setBackend(nullptr); }

    std::filesystem::path run(Opal::FileDialogKind kind, const Opal::FileFilterList& filters) override {
        requests.push_back({kind, filters, Opal::FileDialog::isOpen.load()});
        if (answers.empty()) return {};
        std::filesystem::path answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<std::filesystem::path> answers;
    std::vector<Request> requests;
};

}  // namespace test

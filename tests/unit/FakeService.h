#pragma once
// A matching service answering from a table in the test, and a player
// answering the dialogs from a script: what the Internet screens of the
// title are driven with.
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "display/StdBox.h"
#include "service/HttpTransport.h"

// Answers each path with the next of its queued answers (once they are used
// up, the last one again), and keeps what was asked.
class CScriptedService : public svc::ITransport {
public:
    void Answer(const std::string& path, int status, const std::string& body) {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_[path].push_back({status, body, ""});
    }
    svc::HttpResult Post(const std::string& path, const std::string& form, int) override {
        if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        std::lock_guard<std::mutex> lock(mutex_);
        sent_.emplace_back(path, form);
        auto it = answers_.find(path);
        if (it != answers_.end() && !it->second.empty()) {
            last_[path] = it->second.front();
            it->second.pop_front();
        }
        auto used = last_.find(path);
        if (used == last_.end()) return {404, "", "not scripted"};
        return used->second;
    }
    svc::HttpResult Get(const std::string& path, int t) override { return Post(path, "", t); }
    int delayMs = 0;   // each answer comes this late

    std::vector<std::pair<std::string, std::string>> Sent() {
        std::lock_guard<std::mutex> lock(mutex_);
        return sent_;
    }
    // The forms sent to a path, in order.
    std::vector<std::string> FormsTo(const std::string& path) {
        std::vector<std::string> out;
        for (const auto& [p, form] : Sent())
            if (p == path) out.push_back(form);
        return out;
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::deque<svc::HttpResult>> answers_;
    std::map<std::string, svc::HttpResult> last_;
    std::vector<std::pair<std::string, std::string>> sent_;
};

// The player: messages are read and kept; questions and inputs take the
// next scripted answer (none left: cancel / no). The hook stays while the
// object lives.
class CScriptedPlayer {
public:
    struct Step {
        US::Ask kind;
        US::Answer answer;
    };
    CScriptedPlayer() {
        US::SetAutoAnswer([this](US::Ask kind, const std::string& prompt, US::Answer* answer) {
            if (kind == US::Ask::Message || kind == US::Ask::TimedMessage || kind == US::Ask::WaitInput) {
                messages.push_back(prompt);
                return true;
            }
            prompts.push_back(prompt);
            if (steps.empty() || steps.front().kind != kind) {
                ++unexpected;
                answer->Value = kind == US::Ask::YesNo ? 0 : -1;
                return true;
            }
            *answer = steps.front().answer;
            steps.pop_front();
            return true;
        });
    }
    ~CScriptedPlayer() { US::SetAutoAnswer(nullptr); }
    CScriptedPlayer(const CScriptedPlayer&) = delete;
    CScriptedPlayer& operator=(const CScriptedPlayer&) = delete;

    CScriptedPlayer& Text(const std::string& text) { return Push(US::Ask::Text, 0, text); }
    CScriptedPlayer& Cancel(US::Ask kind) { return Push(kind, -1, ""); }
    CScriptedPlayer& Yes() { return Push(US::Ask::YesNo, 1, ""); }
    CScriptedPlayer& No() { return Push(US::Ask::YesNo, 0, ""); }
    CScriptedPlayer& Login(const std::string& mail, const std::string& password) {
        return Push(US::Ask::Login, 0, mail, password);
    }

    std::deque<Step> steps;
    std::vector<std::string> messages;   // every message shown
    std::vector<std::string> prompts;    // every question or input asked
    int unexpected = 0;                  // questions the script had no answer for

private:
    CScriptedPlayer& Push(US::Ask kind, int value, const std::string& text, const std::string& text2 = "") {
        steps.push_back({kind, {value, text, text2}});
        return *this;
    }
};

// Collects the log lines written while it lives ("[error] text" ...).
#pragma once

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <sstream>
#include <string>

class LogCapture {
public:
    LogCapture() : sink_(std::make_shared<spdlog::sinks::ostream_sink_st>(out_)) {
        sink_->set_pattern("[%l] %v");
        // Added beside the logger's existing sinks, which go on receiving the same lines.
        spdlog::default_logger()->sinks().push_back(sink_);
    }
    ~LogCapture() { std::erase(spdlog::default_logger()->sinks(), sink_); }
    // A copy would share the sink, and its destructor would detach it while the first object still
    // collects.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const { return out_.str(); }
    bool has(const std::string& s) const { return text().find(s) != std::string::npos; }

private:
    // Declared before sink_, which writes into it by reference.
    std::ostringstream out_;
    std::shared_ptr<spdlog::sinks::ostream_sink_st> sink_;
};

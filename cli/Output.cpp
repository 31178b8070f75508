/*
 * Result writes text as it is, so callers bring their own line feed; ResultLine and Message add
 * one.
 */
#include "cli/Output.h"

void Output::Result(const std::string& text) {
    results_ << text;
    results_.flush();
}

void Output::ResultLine(const std::string& line) { Result(line + "\n"); }

void Output::JsonDocument(const Json::Node& root) { ResultLine(Json::Document(root)); }

void Output::JsonLine(const Json::Node& root) { ResultLine(Json::Line(root)); }

void Output::Message(const std::string& line) {
    messages_ << line << "\n";
    messages_.flush();
}

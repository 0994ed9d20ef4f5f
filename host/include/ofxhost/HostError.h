#pragma once

#include <stdexcept>
#include <string>

namespace ofxhost {

/// A request the host cannot carry out: a bundle that does not load, a parameter
/// that does not exist, a value of the wrong kind. The text says what and why.
class HostError : public std::runtime_error {
public:
    explicit HostError(const std::string& what) : std::runtime_error(what) {}
};

} // namespace ofxhost

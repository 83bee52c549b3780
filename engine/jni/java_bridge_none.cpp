// The bridge in a build made without a JDK: it reports itself unsupported and refuses to start.
#include "engine/jni/java_bridge.h"

namespace engine {
namespace {

// Being noreturn lets the callers below that return a value end without a return statement.
[[noreturn]] void unavailable() {
    throw JavaError("this build has no Java bridge (it was made without a JDK)");
}

}  // namespace

// There is no global reference to delete: only JavaBridge can wrap a non-null one, and its
// staticObjectField throws here.
JavaObject::~JavaObject() = default;

JavaObject& JavaObject::operator=(JavaObject&& other) noexcept {
    ref_ = std::exchange(other.ref_, nullptr);
    return *this;
}

bool JavaBridge::supported() {
    return false;
}
JavaBridge& JavaBridge::start(const JavaVmOptions&) {
    unavailable();
}
JavaBridge& JavaBridge::adopt(void*) {
    unavailable();
}
JavaBridge* JavaBridge::instance() {
    return nullptr;
}
// start() and adopt() throw, so callers get no bridge to call this on; the members are still
// defined so that code using them links.
JavaObject JavaBridge::staticObjectField(std::string_view, std::string_view, std::string_view) {
    unavailable();
}
std::optional<std::string> JavaBridge::callStringMethod(const JavaObject&, std::string_view, int,
                                                        std::string_view) {
    unavailable();
}
void JavaBridge::bindMessageSender(std::string_view, std::string_view) {
    unavailable();
}
void JavaBridge::bindPlayer() {
    unavailable();
}

}  // namespace engine

#pragma once
// Raw JNI for code that needs more than the bridge offers (tests above all). Only in builds
// with a JDK.
#include <jni.h>

#include "engine/jni/java_bridge.h"

namespace engine {

// The calling thread's JNIEnv, attaching the thread when the VM does not know it yet. Throws
// JavaError when no bridge runs.
JNIEnv* javaEnv();

// Throws JavaError with the text of the pending Java exception, which it clears; returns when
// none is pending.
void throwIfJavaException(JNIEnv* env);

}  // namespace engine

#pragma once
// Calls a static void Java method with no arguments (tests set up their Java side this way).
#include "engine/jni/jni_access.h"

namespace testing_support {

inline void callStatic(const char* cls, const char* method) {
    JNIEnv* env = engine::javaEnv();
    jclass c = env->FindClass(cls);
    engine::throwIfJavaException(env);
    env->CallStaticVoidMethod(c, env->GetStaticMethodID(c, method, "()V"));
    engine::throwIfJavaException(env);
    env->DeleteLocalRef(c);
}

}  // namespace testing_support

package org.ambrel.player;

/**
 * The application's side of the engine: the activity that the native SDK layer runs in, and the
 * way back from Java into the engine.
 */
public final class Player {
    /** The activity that answers the engine's calls (lumoToAndroid). Set by the application. */
    public static volatile Object currentActivity;

    private Player() {}

    /**
     * Sends one text to the named method of the named scene object. Callable from any thread; the
     * engine delivers it on its main thread in its next frame, in the order each thread sent.
     */
    public static native void sendMessage(String objectName, String methodName, String text);
}

package org.ambrel.sdkstandin;

import java.util.ArrayList;
import java.util.List;
import org.ambrel.player.Player;

/** Stands for the phone's native SDK layer: the activity that answers lumoToAndroid. */
public final class SdkStandIn {
    /** An object without lumoToAndroid. */
    public static final Object plain = new Object();

    private final List<Thread> senders = new ArrayList<>();

    public static void install() {
        Player.currentActivity = new SdkStandIn();
    }

    public static void uninstall() {
        Player.currentActivity = null;
    }

    public String lumoToAndroid(int code, String data) throws InterruptedException {
        String[] f = data.split("\\|", -1);
        switch (code) {
            case 1: // echo
                return "回声:" + data;
            case 2:
                return null;
            case 3:
                throw new IllegalStateException("拒绝:" + data);
            case 4: // the application version
                return "1.0.3";
            case 5: // the code points as Java received them
                StringBuilder b = new StringBuilder();
                data.codePoints().forEach(c -> b.append(b.length() == 0 ? "" : " ")
                        .append(Integer.toHexString(c)));
                return b.toString();
            case 6: // live threads of that name
                return Long.toString(Thread.getAllStackTraces().keySet().stream()
                        .filter(t -> t.getName().equals(data)).count());
            case 7: // object|method|threads|count: senders that run on after the call returns
                return spawn(f[0], f[1], Integer.parseInt(f[2]), Integer.parseInt(f[3]));
            case 8: // wait for the senders
                for (Thread t : senders) t.join();
                senders.clear();
                return "joined";
            case 9: // object|method|text, sent from the calling thread
                Player.sendMessage(f[0], f[1], f[2]);
                return "sent";
            case 10: // a sender without a method name
                try {
                    Player.sendMessage("Driver", null, data);
                    return "accepted";
                } catch (NullPointerException e) {
                    return "refused: " + e.getMessage();
                }
            case 11: // a null text
                Player.sendMessage(f[0], f[1], null);
                return "sent";
            case 12: // work that makes the VM use its signals: compiled null checks, GC safepoints
                return Integer.toString(churn(Integer.parseInt(data)));
            default:
                throw new IllegalArgumentException("unknown code " + code);
        }
    }

    private static int churn(int rounds) {
        int caught = 0;
        Object[] slot = new Object[1];
        for (int i = 0; i < rounds; i++) {
            slot[0] = i % 1000 == 0 ? null : "x";
            try {
                caught += ((String) slot[0]).length() - 1;
            } catch (NullPointerException e) {
                caught++;
            }
            if (i % 50_000 == 0) System.gc();
        }
        return caught;
    }

    private String spawn(String object, String method, int threads, int count) {
        for (int i = 0; i < threads; i++) {
            final int id = i;
            Thread t = new Thread(() -> {
                for (int n = 0; n < count; n++) Player.sendMessage(object, method, id + ":" + n);
            }, "sender-" + i);
            t.start();
            senders.add(t);
        }
        return "started";
    }
}

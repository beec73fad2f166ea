package org.slidestack.game;

import org.slidestack.standin.RecordingVibrator;

// Stand-in for the game's Android activity: the static "currentActivity" and
// getSystemService as the vibration code reaches them.
public class GameActivity {
    public static GameActivity currentActivity = new GameActivity();
    public static int serviceLookups = 0;
    public static String lastServiceName = null;

    public final RecordingVibrator vibrator = new RecordingVibrator();

    public Object getSystemService(String name) {
        serviceLookups++;
        lastServiceName = name;
        return "vibrator".equals(name) ? vibrator : null;
    }
}

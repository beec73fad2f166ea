package org.slidestack.standin;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

// Stand-in for the Android vibrator service: writes down which overload was
// reached with which values. vibrate(int) and vibrate(int[], int) exist so a
// duration passed with the wrong Java type shows up as the wrong overload.
public class RecordingVibrator {
    private static final List<String> calls = new ArrayList<>();

    public void vibrate(long milliseconds) { calls.add("vibrate(long) " + milliseconds); }
    public void vibrate(int milliseconds) { calls.add("vibrate(int) " + milliseconds); }
    public void vibrate(long[] pattern, int repeat) { calls.add("vibrate(long[],int) " + Arrays.toString(pattern) + " " + repeat); }
    public void vibrate(int[] pattern, int repeat) { calls.add("vibrate(int[],int) " + Arrays.toString(pattern) + " " + repeat); }
    public void cancel() { calls.add("cancel()"); }
    public void broken() { throw new IllegalStateException("vibrator is broken"); }

    public static String log() { return String.join("|", calls); }
    public static void clear() { calls.clear(); }
}

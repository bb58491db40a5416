#pragma once

#include <cstdint>

// What the page's script offers the front end (host.js), in C terms.
extern "C" {
// Shows a 320x200 RGBA picture on the canvas.
void quirk_web_present(const std::uint8_t* rgba, int width, int height);
// What a screen reader is to read out now (UTF-8): the page's live region.
void quirk_web_speak(const char* text);
// Gives the browser its thread back until a key event is queued or the milliseconds
// have passed; returns at once when one is already queued.
void quirk_web_wait(double milliseconds);
// Takes the oldest queued key event: its flags (DomKeyEvent::Flag), or -1 when none.
int quirk_web_take_key(char* key, int keySize, std::uint32_t* text, char* code, int codeSize);
// The machine is off.
void quirk_web_power_off();
// The speaker the audio graph is to ask for samples (nullptr: none any more), and a
// tone about to start on it.
void quirk_web_speaker_attach(void* speaker);
void quirk_web_speaker_wake();
}

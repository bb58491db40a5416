// The front end's calls into the page (frontend/web/host.h), linked into quirk.js as an
// Emscripten library. Each forwards to Module.quirkHost, which page.js provides.
mergeInto(LibraryManager.library, {
  quirk_web_present: function (rgba, width, height) {
    Module.quirkHost.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
  },

  quirk_web_speak: function (text) {
    Module.quirkHost.speak(UTF8ToString(text));
  },

  // Asyncify unwinds the machine's stack here and winds it back when the page calls
  // wakeUp; called back at once, it returns without unwinding.
  quirk_web_wait: function (milliseconds) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.quirkHost.wait(milliseconds, wakeUp);
    });
  },

  quirk_web_take_key: function (key, keySize, text, code, codeSize) {
    var event = Module.quirkHost.takeKey();
    if (!event) return -1;
    stringToUTF8(event.key, key, keySize);
    HEAPU32[text >> 2] = event.text;
    stringToUTF8(event.code, code, codeSize);
    return event.flags;
  },

  // fsync as the disk needs it: it waits for the disk's database, and fails (EIO) when
  // the database refused the write. Emscripten's own Asyncify fsync hands the machine a
  // function where the error code should be, which reads as success.
  fd_sync__deps: ['$SYSCALLS', '$FS'],
  fd_sync__sig: 'ii',
  fd_sync: function (fd) {
    var stream;
    try {
      stream = SYSCALLS.getStreamFromFD(fd);
    } catch (error) {
      if (!(error instanceof FS.ErrnoError)) throw error;
      return error.errno;
    }
    return Asyncify.handleSleep(function (wakeUp) {
      var mount = stream.node.mount;
      if (!mount.type.syncfs) {
        wakeUp(0);
        return;
      }
      mount.type.syncfs(mount, false, function (error) {
        wakeUp(error ? {{{ cDefine('EIO') }}} : 0);
      });
    });
  },

  quirk_web_power_off: function () {
    Module.quirkHost.powerOff();
  },

  quirk_web_speaker_attach: function (speaker) {
    Module.quirkHost.attachSpeaker(speaker);
  },

  quirk_web_speaker_wake: function () {
    Module.quirkHost.wakeSpeaker();
  },
});

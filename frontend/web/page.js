// The page's half of the web front end: the canvas, the keyboard queue, the waits, the
// speaker's audio graph and the lasting disk. quirk.js (the machine) calls in through
// Module.quirkHost; see host.js and host.h for the other side.
(function () {
  'use strict';

  const kWidth = 320;
  const kHeight = 200;
  const kShownHeight = 240; // the PC's monitor showed 320x200 at 4:3
  const kDisk = '/disk';
  // The speaker's buffer: 256 frames are about 5 ms, so a tone starts soon after the
  // machine asks for it.
  const kAudioFrames = 256;
  // After this much silence the audio graph stops, so an idle page uses no CPU.
  const kAudioIdleSeconds = 2;

  const testMode = new URLSearchParams(location.search).has('test');
  const canvas = document.getElementById('screen');
  const box = document.getElementById('machine');
  const statusLine = document.getElementById('status');
  const soundButton = document.getElementById('sound');
  const fullscreenButton = document.getElementById('fullscreen');
  const newDiskButton = document.getElementById('newdisk');
  const context2d = canvas.getContext('2d', { alpha: false });
  const image = context2d.createImageData(kWidth, kHeight);

  // What the page measured, for the test and the bench (?test): the time of each step of
  // the start, the machine's time awake, its wakes and presents.
  const load = { busyMs: 0, wakes: 0, presents: 0, firstScreenMs: null, steps: { page: performance.now() } };

  function say(text) {
    statusLine.textContent = text;
  }

  // --- The screen ------------------------------------------------------------------

  function present(rgba) {
    image.data.set(rgba);
    context2d.putImageData(image, 0, 0);
    load.presents += 1;
    if (load.firstScreenMs === null) {
      load.firstScreenMs = performance.now();
      if (disk.lasting) say('Type on the machine\'s keyboard: the sound starts with the first key.');
    }
  }

  // The largest whole multiple of 320x240 in device pixels that fits; a smaller window
  // gets the largest 4:3 picture that fits.
  function fitScreen() {
    const ratio = window.devicePixelRatio || 1;
    const width = box.clientWidth * ratio;
    const height = box.clientHeight * ratio;
    const scale = Math.floor(Math.min(width / kWidth, height / kShownHeight));
    let shownWidth = kWidth * scale;
    let shownHeight = kShownHeight * scale;
    if (scale < 1) {
      shownWidth = Math.min(width, (height * kWidth) / kShownHeight);
      shownHeight = (shownWidth * kShownHeight) / kWidth;
    }
    canvas.style.width = shownWidth / ratio + 'px';
    canvas.style.height = shownHeight / ratio + 'px';
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (box.requestFullscreen) {
      box.requestFullscreen().catch(function () {});
    }
    canvas.focus();
  }

  // --- Keys and waits --------------------------------------------------------------

  // The bits of DomKeyEvent::Flag (keymap.h).
  const Flag = {
    down: 1, repeat: 2, shift: 4, control: 8, alt: 16, meta: 32, altGraph: 64, capsKnown: 128, capsOn: 256,
  };

  const keys = []; // events the machine has not taken yet; never dropped
  let pendingWake = null;
  let wakeTimer = 0;
  let waitMs = 0;

  function queuedKey(event, down) {
    const modifier = function (name) {
      return typeof event.getModifierState === 'function' && event.getModifierState(name);
    };
    let flags = down ? Flag.down : 0;
    if (event.repeat) flags |= Flag.repeat;
    if (event.shiftKey) flags |= Flag.shift;
    if (event.ctrlKey) flags |= Flag.control;
    if (event.altKey) flags |= Flag.alt;
    if (event.metaKey) flags |= Flag.meta;
    if (modifier('AltGraph')) flags |= Flag.altGraph;
    if (typeof event.getModifierState === 'function') flags |= Flag.capsKnown;
    if (modifier('CapsLock')) flags |= Flag.capsOn;
    const chars = Array.from(event.key || '');
    return {
      key: event.key || '',
      text: chars.length === 1 ? chars[0].codePointAt(0) : 0,
      code: event.code || '',
      flags: flags,
    };
  }

  function isCapsLock(event) {
    return event.code === 'CapsLock' || event.key === 'CapsLock';
  }

  // Keys the page or the browser keeps: full screen, and the browser's own shortcuts.
  function pageKey(event) {
    if (event.key === 'F11' || (event.altKey && event.key === 'Enter')) return 'fullscreen';
    const altGraph = typeof event.getModifierState === 'function' && event.getModifierState('AltGraph');
    if ((event.ctrlKey || event.metaKey || event.altKey) && !altGraph) return 'browser';
    if (event.key === 'F12' || event.isComposing) return 'browser';
    return null;
  }

  function wakeMachine() {
    if (pendingWake === null) return;
    const wakeUp = pendingWake;
    pendingWake = null;
    clearTimeout(wakeTimer);
    // The machine runs from here to its next wait.
    const start = performance.now();
    wakeUp();
    load.busyMs += performance.now() - start;
    load.wakes += 1;
  }

  function wait(milliseconds, wakeUp) {
    if (keys.length > 0) {
      wakeUp();
      return;
    }
    pendingWake = wakeUp;
    waitMs = milliseconds;
    // Rounded up, so the wait never ends just short of the deadline and waits again.
    wakeTimer = setTimeout(wakeMachine, Math.max(0, Math.ceil(milliseconds)));
  }

  document.addEventListener(
    'keydown',
    function (event) {
      const kept = pageKey(event);
      if (kept === 'fullscreen') {
        event.preventDefault();
        if (!event.repeat) toggleFullscreen();
        return;
      }
      if (kept === 'browser') return;
      event.preventDefault();
      // A key is a gesture: the moment to start the audio graph, or to wake it from a
      // silence before the key's tone comes.
      audio.start();
      audio.wake();
      keys.push(queuedKey(event, true));
      wakeMachine();
    },
    true,
  );
  document.addEventListener(
    'keyup',
    function (event) {
      if (!isCapsLock(event)) return;
      event.preventDefault();
      keys.push(queuedKey(event, false));
      wakeMachine();
    },
    true,
  );

  // --- The speaker -----------------------------------------------------------------

  // The sound button's state lasts in localStorage, where the browser allows it.
  function remembered(name) {
    try {
      return localStorage.getItem(name);
    } catch (error) {
      return null;
    }
  }

  function remember(name, value) {
    try {
      localStorage.setItem(name, value);
    } catch (error) {
      // Not kept: the sound is on again next time.
    }
  }

  const audio = {
    context: null,
    node: null,
    speaker: 0,
    muted: remembered('quirk.muted') === '1',
    silentFrames: 0,
    audibleBuffers: 0,
    peak: 0,

    // Browsers let a page make sound only after a gesture: the first key press.
    start: function () {
      if (this.context !== null) return;
      const AudioContext = window.AudioContext || window.webkitAudioContext;
      if (!AudioContext) return;
      this.context = new AudioContext({ latencyHint: 'interactive' });
      this.node = this.context.createScriptProcessor(kAudioFrames, 0, 1);
      this.node.onaudioprocess = this.fill.bind(this);
      this.node.connect(this.context.destination);
      if (this.speaker !== 0) Module._quirk_web_speaker_open(this.speaker, this.context.sampleRate);
    },

    attach: function (speaker) {
      this.speaker = speaker;
      if (speaker !== 0 && this.context !== null) {
        Module._quirk_web_speaker_open(speaker, this.context.sampleRate);
      }
    },

    wake: function () {
      this.silentFrames = 0;
      if (this.context !== null && this.context.state === 'suspended' && !this.muted) this.context.resume();
    },

    // The same band-limited square wave as the window's speaker, made by the machine's
    // own code in quirk.wasm.
    fill: function (event) {
      const out = event.outputBuffer.getChannelData(0);
      if (this.speaker === 0 || this.muted) {
        out.fill(0);
      } else {
        const pointer = Module._quirk_web_speaker_render(this.speaker, out.length);
        out.set(Module.HEAPF32.subarray(pointer >> 2, (pointer >> 2) + out.length));
      }
      let peak = 0;
      for (let i = 0; i < out.length; i += 1) peak = Math.max(peak, Math.abs(out[i]));
      if (peak > 0) {
        this.audibleBuffers += 1;
        this.peak = Math.max(this.peak, peak);
        this.silentFrames = 0;
      } else {
        this.silentFrames += out.length;
        if (this.silentFrames > kAudioIdleSeconds * this.context.sampleRate) this.context.suspend();
      }
    },

    setMuted: function (muted) {
      this.muted = muted;
      remember('quirk.muted', muted ? '1' : '0');
      soundButton.textContent = muted ? 'Sound: off' : 'Sound: on';
    },
  };

  // --- The disk --------------------------------------------------------------------

  const disk = { lasting: true, syncing: false, again: false, failures: 0, waiters: [] };

  function syncDisk() {
    if (!disk.lasting) return;
    if (disk.syncing) {
      disk.again = true;
      return;
    }
    disk.syncing = true;
    setTimeout(runSync, 0);
  }

  function runSync() {
    const FS = Module.FS;
    // A write's fsync runs a sync of its own; two at once only do the work twice.
    if (FS.syncFSRequests > 0) {
      setTimeout(runSync, 10);
      return;
    }
    disk.again = false;
    FS.syncfs(false, function (error) {
      disk.failures = error ? disk.failures + 1 : 0;
      // A file renamed away while the sync read it fails that sync; the next one finds
      // the disk as it is.
      if (disk.again || (error && disk.failures < 3)) {
        setTimeout(runSync, error ? 100 : 0);
        return;
      }
      if (error) say('The disk could not be saved in this browser: ' + error);
      disk.syncing = false;
      disk.waiters.splice(0).forEach(function (resolve) {
        resolve();
      });
    });
  }

  function diskSaved() {
    return new Promise(function (resolve) {
      if (!disk.syncing) resolve();
      else disk.waiters.push(resolve);
    });
  }

  // The disk folder lives in IndexedDB: read before the machine starts, written back
  // after every closed, renamed or removed file. Without IndexedDB (a private window,
  // say) it is a disk in memory, and the page says so.
  function mountDisk() {
    load.steps.machineLoaded = performance.now();
    const FS = Module.FS;
    FS.mkdir(kDisk);
    if (!window.indexedDB) {
      diskInMemory();
      return;
    }
    FS.mount(FS.filesystems.IDBFS, {}, kDisk);
    for (const name of ['close', 'rename', 'unlink']) {
      const original = FS[name];
      FS[name] = function (first) {
        const result = original.apply(FS, arguments);
        const written = name !== 'close' || (first && (first.flags & 3) !== 0);
        if (written && String(name === 'close' ? first.path : first).startsWith(kDisk + '/')) syncDisk();
        return result;
      };
    }
    Module.addRunDependency('quirk-disk');
    FS.syncfs(true, function (error) {
      load.steps.diskRead = performance.now();
      if (error) {
        FS.unmount(kDisk);
        diskInMemory();
      }
      Module.removeRunDependency('quirk-disk');
    });
  }

  function diskInMemory() {
    disk.lasting = false;
    Module.FS.mount(Module.FS.filesystems.MEMFS, {}, kDisk);
    say('This browser keeps no disk for the page: the settings last until it closes.');
  }

  function newDisk() {
    if (!window.confirm('Start with a new, empty disk? The settings (setup.dat) and go.bat go.')) {
      canvas.focus();
      return;
    }
    const FS = Module.FS;
    for (const name of FS.readdir(kDisk)) {
      if (name !== '.' && name !== '..') FS.unlink(kDisk + '/' + name);
    }
    syncDisk();
    diskSaved().then(function () {
      location.reload();
    });
  }

  // --- The machine -----------------------------------------------------------------

  function powerOff() {
    say('The machine is off. Reload the page to start it again.');
    load.poweredOff = true;
  }

  window.Module = {
    quirkHost: {
      present: present,
      wait: wait,
      takeKey: function () {
        return keys.length > 0 ? keys.shift() : null;
      },
      powerOff: powerOff,
      attachSpeaker: function (speaker) {
        audio.attach(speaker);
      },
      wakeSpeaker: function () {
        audio.wake();
      },
    },
    preRun: [mountDisk],
    print: function (text) {
      console.log(text);
    },
    printErr: function (text) {
      console.warn(text);
    },
    onAbort: function (what) {
      say('The machine stopped: ' + what);
    },
  };

  fullscreenButton.addEventListener('click', toggleFullscreen);
  if (!document.fullscreenEnabled) fullscreenButton.hidden = true;
  soundButton.addEventListener('click', function () {
    audio.setMuted(!audio.muted);
    canvas.focus();
  });
  newDiskButton.addEventListener('click', newDisk);
  audio.setMuted(audio.muted);
  window.addEventListener('resize', fitScreen);
  document.addEventListener('fullscreenchange', fitScreen);
  window.addEventListener('focus', function () {
    canvas.focus();
  });
  document.addEventListener('mousedown', function (event) {
    if (event.target.tagName !== 'BUTTON') canvas.focus();
  });
  fitScreen();
  canvas.focus();

  if (testMode) {
    // For the browser test: what the page measured, and a way to wait for the disk.
    window.quirkTest = {
      load: function () {
        return Object.assign({ now: performance.now() }, load);
      },
      waiting: function () {
        return { waiting: pendingWake !== null, milliseconds: waitMs };
      },
      audio: function () {
        return {
          state: audio.context ? audio.context.state : 'none',
          sampleRate: audio.context ? audio.context.sampleRate : 0,
          connected: audio.node !== null,
          audibleBuffers: audio.audibleBuffers,
          peak: audio.peak,
          muted: audio.muted,
        };
      },
      diskLasts: function () {
        return disk.lasting;
      },
      diskSaved: diskSaved,
      diskFiles: function () {
        return Module.FS.readdir(kDisk).filter(function (name) {
          return name !== '.' && name !== '..';
        });
      },
    };
  }

  const script = document.createElement('script');
  script.src = 'quirk.js';
  document.body.appendChild(script);
})();

// The page's half of the web front end, linked at the head of quirk.js: the loading of
// quirk.wasm, the canvas, the keys (the keyboard, the touch strip and the device's own
// keyboard), the waits, the live region, the speaker's audio graph and the lasting disk
// (disk.js). The machine calls in through Module.quirkHost; see host.js and host.h.
(function () {
  'use strict';

  const kWidth = 320;
  const kHeight = 200;
  // The PC's monitor showed 320x200 at 4:3.
  const kShownWidth = 320;
  const kShownHeight = 240;
  // The speaker's samples go to the audio graph in chunks this long (about 5 ms); the
  // worklet keeps two queued, and a tone that starts replaces the silence queued.
  const kAudioFrames = 256;
  // After this much silence the audio graph stops, so an idle page uses no CPU.
  const kAudioIdleSeconds = 2;

  const $ = function (id) {
    return document.getElementById(id);
  };
  const root = document.documentElement;
  const version = root.dataset.version || '';
  // The self-contained page carries quirk.wasm and the worklet inside it.
  const embeddedWasm = $('quirk-wasm');
  const embeddedWorklet = $('quirk-worklet');
  const testMode = new URLSearchParams(location.search).has('test');
  const canvas = $('screen');
  const box = $('machine');
  const strip = $('strip');
  const typing = $('typing');
  const soundButton = $('sound');
  const volume = $('volume');
  const context2d = canvas.getContext('2d', { alpha: false });
  const image = context2d.createImageData(kWidth, kHeight);

  // What the page measured, for the test and the bench (?test): the time of each step of
  // the start, the machine's time awake, its wakes and presents.
  const load = { busyMs: 0, wakes: 0, presents: 0, firstScreenMs: null, steps: { page: performance.now() } };

  function versioned(file) {
    return version ? file + '?v=' + version : file;
  }

  function say(text) {
    $('status').textContent = text;
  }

  // Plain words above the machine, outside the bar: what the page cannot do here.
  function notice(text) {
    const shown = $('notice');
    shown.textContent = text;
    shown.hidden = false;
    fitScreen();
  }

  function loading(text, fraction) {
    $('loadtext').textContent = text;
    if (fraction !== undefined) $('progress').value = fraction;
  }

  // --- The disk --------------------------------------------------------------------

  const disk = QuirkDisk({
    refused: function (error) {
      notice(
        'The settings were not kept: this browser refused to store the disk (' +
          (error && error.name ? error.name : String(error)) +
          '). Its storage may be full or blocked; the disk lasts only until the page closes.',
      );
    },
    keepsNothing: function (error) {
      notice(
        'This browser keeps nothing for this page (' +
          (error && error.message ? error.message : String(error)) +
          '): the settings last only until the page closes.',
      );
    },
    changedElsewhere: function () {
      say('The disk was changed in another tab.');
    },
  });

  async function newDisk() {
    if (!window.confirm('Start with a new, empty disk? The settings (setup.dat) and go.bat go.')) {
      takeKeys();
      return;
    }
    say('Emptying the disk…');
    try {
      await disk.renew();
    } catch (error) {
      notice('The disk could not be emptied: ' + (error && error.name ? error.name : error));
      return;
    }
    location.reload();
  }

  // --- The screen ------------------------------------------------------------------

  function present(rgba) {
    image.data.set(rgba);
    context2d.putImageData(image, 0, 0);
    load.presents += 1;
    if (load.firstScreenMs === null) firstScreen();
  }

  // The one picture scaling rule: the largest 4:3 size that fits, in device pixels; a
  // whole multiple of 320x240 where that fills at least 90% of it, else that size by
  // nearest neighbour.
  function fitScreen() {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.floor(box.clientWidth * ratio);
    const height = Math.floor(box.clientHeight * ratio);
    let shownWidth = Math.max(1, Math.min(width, Math.floor((height * kShownWidth) / kShownHeight)));
    let shownHeight = Math.floor((shownWidth * kShownHeight) / kShownWidth);
    const scale = Math.min(Math.floor(width / kShownWidth), Math.floor(height / kShownHeight));
    if (scale >= 1 && 10 * kShownWidth * scale >= 9 * shownWidth) {
      shownWidth = kShownWidth * scale;
      shownHeight = kShownHeight * scale;
    }
    canvas.style.width = shownWidth / ratio + 'px';
    canvas.style.height = shownHeight / ratio + 'px';
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if ($('player').requestFullscreen) {
      $('player')
        .requestFullscreen()
        .catch(function () {});
    }
    takeKeys();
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

  // A key of the strip or a character of the device's keyboard, as a key press: a
  // capital letter comes with Shift, as a keyboard types it.
  function softKey(key) {
    const letter = key.length === 1 && key.toLowerCase() !== key.toUpperCase();
    press({
      key: key,
      text: key.length === 1 ? key.codePointAt(0) : 0,
      code: '',
      flags: Flag.down | (letter && key === key.toUpperCase() ? Flag.shift : 0),
    });
  }

  function press(event) {
    // A key is a gesture: the moment to start the audio graph, or to wake it from a
    // silence before the key's tone comes.
    audio.start();
    audio.resume();
    keys.push(event);
    wakeMachine();
  }

  function isCapsLock(event) {
    return event.code === 'CapsLock' || event.key === 'CapsLock';
  }

  // Keys the page or the browser keeps: full screen, the reload key, and the browser's
  // own shortcuts. Every other key reaches the machine.
  function pageKey(event) {
    if (event.key === 'F11' || (event.altKey && event.key === 'Enter')) return 'fullscreen';
    const altGraph = typeof event.getModifierState === 'function' && event.getModifierState('AltGraph');
    if ((event.ctrlKey || event.metaKey || event.altKey) && !altGraph) return 'browser';
    if (event.key === 'F5' || event.key === 'F12' || event.isComposing) return 'browser';
    return null;
  }

  // A key of a keyboard, not of a screen's keyboard: soft keyboards give no code, and
  // Android's no key either.
  function physical(event) {
    return event.code !== '' && event.key !== 'Unidentified' && event.key !== 'Process';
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
      // What the device's keyboard types arrives as input in its field.
      if (event.target === typing && !physical(event) && event.key.length === 1) return;
      if (event.target === typing && (event.key === 'Unidentified' || event.key === 'Process')) return;
      if (event.target.tagName === 'INPUT' && event.target !== typing) return;
      if (physical(event) && !strip.hidden) showStrip(false);
      event.preventDefault();
      press(queuedKey(event, true));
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

  // The device's keyboard types into a field of its own, kept holding two blanks so a
  // backspace has something to take. What changed in it are the keys: a soft keyboard
  // sends no usable keydown, and one that composes words changes more than a letter.
  const kField = '  ';
  let field = kField;
  let composing = false;
  function resetField() {
    field = kField;
    typing.value = kField;
    typing.setSelectionRange(kField.length, kField.length);
  }
  typing.addEventListener('compositionstart', function () {
    composing = true;
  });
  typing.addEventListener('compositionend', function () {
    composing = false;
    resetField();
  });
  typing.addEventListener('input', function () {
    const now = typing.value;
    let same = 0;
    while (same < now.length && same < field.length && now[same] === field[same]) same += 1;
    for (let i = same; i < field.length; i += 1) softKey('Backspace');
    for (const ch of now.slice(same)) softKey(ch === '\n' ? 'Enter' : ch);
    field = now;
    if (!composing) resetField();
  });

  // --- Touch -----------------------------------------------------------------------

  function showStrip(shown) {
    strip.hidden = !shown;
    fitScreen();
  }

  strip.addEventListener('click', function (event) {
    const button = event.target.closest('button');
    if (!button) return;
    if (button.id === 'type') {
      // The device's keyboard opens for a field focused in a tap.
      audio.start();
      typing.focus();
      resetField();
      return;
    }
    softKey(button.dataset.key);
    if (document.activeElement !== typing) canvas.focus();
  });
  // Touch on a screen with a mouse too (a laptop's touch screen) brings the strip.
  document.addEventListener('pointerdown', function (event) {
    if (event.pointerType === 'touch' && strip.hidden) showStrip(true);
  });

  // --- Who has the keys ------------------------------------------------------------

  function takeKeys() {
    if (document.activeElement !== typing) canvas.focus();
  }

  function showKeys() {
    const active = document.activeElement;
    const has = document.hasFocus() && (active === canvas || active === typing);
    box.classList.toggle('lost', !has);
    $('play').hidden = has || load.firstScreenMs === null;
    $('keys').textContent = has ? 'Playing' : 'Click or tap to play';
    $('keys').className = has ? 'on' : 'off';
  }

  // --- The live region -------------------------------------------------------------

  function speak(text) {
    $('spoken').textContent = text;
  }

  // --- The speaker -----------------------------------------------------------------

  // The sound button's state and the volume last in localStorage, where the browser
  // allows it.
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
      // Not kept: the default again next time.
    }
  }

  // The worklet's source: in the page itself, or fetched once the first screen is up.
  let workletSource = embeddedWorklet ? embeddedWorklet.textContent : null;

  const audio = {
    context: null,
    gain: null,
    node: null,
    worklet: false,
    speaker: 0,
    muted: false, // as remembered, read once the first screen is up
    level: 100,
    silentFrames: 0,
    audibleBuffers: 0,
    peak: 0,

    // Browsers let a page make sound only after a gesture: the first key or tap.
    start: function () {
      if (this.context !== null) return;
      const AudioContext = window.AudioContext || window.webkitAudioContext;
      if (!AudioContext) return;
      this.context = new AudioContext({ latencyHint: 'interactive' });
      this.gain = this.context.createGain();
      this.gain.connect(this.context.destination);
      this.setLevel(this.level);
      const self = this;
      if (this.context.audioWorklet && typeof AudioWorkletNode === 'function' && workletSource) {
        const url = URL.createObjectURL(new Blob([workletSource], { type: 'text/javascript' }));
        this.context.audioWorklet.addModule(url).then(
          function () {
            self.connect(true);
          },
          function () {
            self.connect(false);
          },
        );
      } else {
        this.connect(false);
      }
    },

    // The graph's source: the worklet, which asks the page for samples as it plays
    // them, or else a ScriptProcessor, which asks on the page's thread.
    connect: function (worklet) {
      const self = this;
      this.worklet = worklet;
      if (worklet) {
        this.node = new AudioWorkletNode(this.context, 'quirk-speaker', {
          numberOfInputs: 0,
          outputChannelCount: [1],
          processorOptions: { chunkFrames: kAudioFrames },
        });
        this.node.port.onmessage = function (event) {
          self.send(event.data, false);
        };
      } else {
        this.node = this.context.createScriptProcessor(kAudioFrames, 0, 1);
        this.node.onaudioprocess = function (event) {
          self.fill(event.outputBuffer.getChannelData(0));
        };
      }
      this.node.connect(this.gain);
      if (this.speaker !== 0) Module._quirk_web_speaker_open(this.speaker, this.context.sampleRate);
    },

    send: function (frames, fresh) {
      const out = new Float32Array(frames);
      const heard = this.fill(out);
      this.node.port.postMessage({ samples: out, silent: !heard, fresh: fresh }, [out.buffer]);
    },

    attach: function (speaker) {
      this.speaker = speaker;
      if (speaker !== 0 && this.node !== null) {
        Module._quirk_web_speaker_open(speaker, this.context.sampleRate);
      }
    },

    // Ready for a tone: the count of silent frames starts again, a suspended graph resumes.
    resume: function () {
      this.silentFrames = 0;
      if (this.context !== null && this.context.state === 'suspended' && !this.muted) this.context.resume();
    },

    // A tone starts now: its first samples go at once, in place of the silence queued.
    wake: function () {
      this.resume();
      if (this.context !== null && this.worklet) this.send(kAudioFrames, true);
    },

    // The same band-limited square wave as the window's speaker, made by the machine's
    // own code in quirk.wasm. Whether anything is heard.
    fill: function (out) {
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
      return peak > 0;
    },

    setMuted: function (muted, keep) {
      this.muted = muted;
      if (keep) remember('quirk.muted', muted ? '1' : '0');
      soundButton.textContent = muted ? 'Sound: off' : 'Sound: on';
      soundButton.setAttribute('aria-pressed', muted ? 'false' : 'true');
    },

    // 0 to 100; heard as loudness, so the level goes as its square.
    setLevel: function (level, keep) {
      this.level = Math.min(100, Math.max(0, level));
      volume.value = this.level;
      if (keep) remember('quirk.volume', String(this.level));
      if (this.gain) this.gain.gain.value = (this.level / 100) * (this.level / 100);
    },
  };

  // --- Loading ---------------------------------------------------------------------

  function failed(what) {
    loading('The disk could not start.', 0);
    notice('The disk could not start: ' + what);
  }

  function instantiateWasm(imports, receive) {
    let made;
    if (embeddedWasm) {
      const text = atob(embeddedWasm.textContent.trim());
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i);
      made = WebAssembly.instantiate(bytes, imports);
    } else if (location.protocol === 'file:') {
      loading('This page needs a web server.', 0);
      notice(
        'This page runs from a web server. To run the disk from a file (a USB stick, a ' +
          'shared drive), open quirkomatics.html, beside this page, instead.',
      );
      return {};
    } else {
      // Fetched and compiled since the page began (index.html), where the browser can.
      const compiled =
        window.quirkStart.wasm ||
        fetch(versioned('quirk.wasm'))
          .then(function (response) {
            if (!response.ok) throw new Error('quirk.wasm: ' + response.status + ' ' + response.statusText);
            return response.arrayBuffer();
          })
          .then(function (bytes) {
            return WebAssembly.compile(bytes);
          });
      made = compiled.then(function (module) {
        return WebAssembly.instantiate(module, imports).then(function (instance) {
          return { instance: instance, module: module };
        });
      });
    }
    made.then(
      function (result) {
        loading('Starting…', 1);
        load.steps.machineLoaded = performance.now();
        receive(result.instance, result.module);
      },
      function (error) {
        failed(error && error.message ? error.message : String(error));
      },
    );
    return {};
  }

  function firstScreen() {
    load.firstScreenMs = performance.now();
    $('loading').hidden = true;
    showKeys();
    // The rest once the first screen is painted.
    requestAnimationFrame(function () {
      setTimeout(afterFirstScreen, 0);
    });
  }

  // What the page can do without until the disk shows, so it does not delay it.
  function afterFirstScreen() {
    // The sound button and the volume as they were left (the browser's storage is slow
    // to open the first time).
    audio.setMuted(remembered('quirk.muted') === '1');
    audio.setLevel(Number(remembered('quirk.volume') || 100));
    if (!workletSource && version !== '') {
      fetch(versioned('worklet.js'))
        .then(function (response) {
          return response.ok ? response.text() : null;
        })
        .then(function (text) {
          workletSource = text;
        })
        .catch(function () {});
    }
    if (embeddedWasm || !/^https?:$/.test(location.protocol)) return;
    const manifest = document.createElement('link');
    manifest.rel = 'manifest';
    manifest.href = 'manifest.webmanifest';
    document.head.appendChild(manifest);
    // Offline once visited, where the browser allows it: https, or this machine.
    if ('serviceWorker' in navigator && window.isSecureContext) {
      navigator.serviceWorker.register('sw.js').catch(function () {});
    }
  }

  // --- The machine -----------------------------------------------------------------

  function powerOff() {
    say('The machine is off. Reload the page to start it again.');
    load.poweredOff = true;
  }

  Module.quirkHost = {
    present: present,
    wait: wait,
    takeKey: function () {
      return keys.length > 0 ? keys.shift() : null;
    },
    speak: speak,
    powerOff: powerOff,
    attachSpeaker: function (speaker) {
      audio.attach(speaker);
    },
    wakeSpeaker: function () {
      audio.wake();
    },
    waitForDisk: function (wakeUp) {
      disk.whenMounted(wakeUp);
    },
  };
  Module.instantiateWasm = instantiateWasm;
  // The machine starts while the disk is read: it waits for it (quirk_web_wait_for_disk)
  // only when it comes to the disk.
  Module.preRun = [
    function () {
      // Noted before the machine goes on with it.
      const read = function () {
        load.steps.diskRead = performance.now();
      };
      disk.opened.then(read, read);
      disk.mount(Module.FS);
    },
  ];
  Module.print = function (text) {
    console.log(text);
  };
  Module.printErr = function (text) {
    console.warn(text);
  };
  Module.onAbort = function (what) {
    failed('the machine stopped: ' + what);
  };

  $('fullscreen').addEventListener('click', toggleFullscreen);
  if (!document.fullscreenEnabled) $('fullscreen').hidden = true;
  soundButton.addEventListener('click', function () {
    audio.setMuted(!audio.muted, true);
    takeKeys();
  });
  volume.addEventListener('input', function () {
    audio.setLevel(Number(volume.value), true);
  });
  volume.addEventListener('change', takeKeys);
  $('newdisk').addEventListener('click', newDisk);
  $('play').addEventListener('click', function () {
    audio.start();
    takeKeys();
  });
  window.addEventListener('resize', fitScreen);
  document.addEventListener('fullscreenchange', fitScreen);
  window.addEventListener('focus', function () {
    takeKeys();
    showKeys();
  });
  window.addEventListener('blur', showKeys);
  document.addEventListener('focusin', showKeys);
  document.addEventListener('focusout', function () {
    setTimeout(showKeys, 0);
  });
  // A click on the picture gives it the keys, and keeps them there.
  box.addEventListener('mousedown', function (event) {
    event.preventDefault();
    audio.start();
    takeKeys();
  });
  if (window.matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0) showStrip(true);
  // The first layout, with the page's fonts, waits for the next frame rather than
  // holding up the machine's start: so does the focus, which would lay the page out at
  // once (taken first, while the last frame's layout holds). Keys come to the document
  // whoever has the focus.
  requestAnimationFrame(function () {
    takeKeys();
    fitScreen();
    showKeys();
  });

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
          worklet: audio.worklet,
          audibleBuffers: audio.audibleBuffers,
          peak: audio.peak,
          muted: audio.muted,
          gain: audio.gain ? audio.gain.gain.value : null,
        };
      },
      diskName: disk.name,
      diskLasts: disk.lasting,
      diskSaved: disk.saved,
      diskFiles: function () {
        return Module.FS.readdir('/disk').filter(function (name) {
          return name !== '.' && name !== '..';
        });
      },
      spoken: function () {
        return $('spoken').textContent;
      },
    };
  }
})();

// The machine's disk folder, kept in the browser's IndexedDB: one database for each
// folder the page is served from, so two copies of the site on one web space keep two
// disks (the page starts to open it at once: quirkStart in index.html). The folder lives
// in memory (MEMFS) while the machine runs; what changed in it goes to the database in
// one transaction, at every fsync (the machine waits for it, and a refused transaction
// makes the fsync fail as a full disk would) and soon after every closed, renamed or
// removed file. Other tabs of the same page hear of each transaction and read the files
// again; and since a tab writes only what it changed, none writes back files it holds
// from before.
function QuirkDisk(page) {
  'use strict';

  const kFolder = '/disk';
  const kFiles = 'files';
  const kState = 'state';
  // Where a disk was kept before disks had a database of their own (Emscripten's IDBFS,
  // one database named after the mount point, holding '/disk/NAME' keys).
  const kOldName = '/disk';
  const kOldStore = 'FILE_DATA';

  const name = window.quirkStart.diskName;
  // Written and read again once it is open.
  const database = window.quirkStart.database;
  const tab = Math.random().toString(36).slice(2);
  const channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel(name) : null;

  let FS = null;
  let lasting = true;
  let closing = false;
  // What the database holds as this tab last wrote or read it: name -> the file's node
  // and its write count, so a file changed since shows at once.
  const kept = new Map();
  let writes = 0;
  let tail = Promise.resolve();
  let next = null;

  function request(req) {
    return new Promise(function (resolve, reject) {
      req.onsuccess = function () {
        resolve(req.result);
      };
      req.onerror = function (event) {
        event.preventDefault();
        reject(req.error);
      };
    });
  }

  // A transaction's end, whichever way: complete, or aborted (a refused write, the
  // quota, the browser, or us after an exception). A failed request aborts it: its
  // error is left to do so.
  function finished(tx) {
    return new Promise(function (resolve, reject) {
      tx.oncomplete = function () {
        resolve();
      };
      tx.onabort = function () {
        reject(tx.error || new Error('the transaction was aborted'));
      };
    });
  }

  // Its files by name, none when it holds none.
  async function oldFiles(old) {
    try {
      if (!old.objectStoreNames.contains(kOldStore)) return null;
      const store = old.transaction(kOldStore).objectStore(kOldStore);
      const both = await Promise.all([request(store.getAllKeys()), request(store.getAll())]);
      const files = new Map();
      both[0].forEach(function (key, i) {
        const file = both[1][i];
        const base = String(key).slice(kOldName.length + 1);
        if (String(key).startsWith(kOldName + '/') && !base.includes('/') && file && file.contents) {
          files.set(base, { contents: file.contents, mode: file.mode, mtime: +file.timestamp });
        }
      });
      return files.size > 0 ? files : null;
    } catch (error) {
      return null;
    } finally {
      old.close();
    }
  }

  async function readAll(database, stores) {
    const tx = database.transaction(stores || [kFiles]);
    const store = tx.objectStore(kFiles);
    const asked = [request(store.getAllKeys()), request(store.getAll())];
    if (stores) asked.push(request(tx.objectStore(kState).get('moved')));
    const got = await Promise.all(asked);
    const files = new Map();
    got[0].forEach(function (key, i) {
      files.set(key, got[1][i]);
    });
    files.moved = got[2];
    return files;
  }

  // Reads the disk's database, which the page started to open at once (quirkStart in
  // index.html): nothing to read in one made just now. A disk kept under the old name is
  // moved in the first time, once for the name, so a disk emptied by "New disk" stays
  // empty; a move the browser refuses is tried again next time.
  async function start() {
    if (!window.indexedDB) throw new Error('this browser has no IndexedDB');
    const early = window.quirkStart;
    const files = (await early.made) ? new Map() : await readAll(await database, [kFiles, kState]);
    const old = await early.old;
    if (files.moved || !old) {
      if (old) old.close();
      return files;
    }
    const moving = await oldFiles(old);
    if (!moving) return files;
    const db = await database;
    try {
      const tx = db.transaction([kFiles, kState], 'readwrite');
      const done = finished(tx);
      moving.forEach(function (file, base) {
        tx.objectStore(kFiles).put(file, base);
      });
      tx.objectStore(kState).put(Date.now(), 'moved');
      await done;
    } catch (error) {
      return files;
    }
    return readAll(db);
  }

  const opened = start();
  // Where the disk was read before its database was open (one made just now) and the
  // browser then refuses it after all, the disk lasts only as long as the page.
  database.then(
    function (open) {
      open.onversionchange = function () {
        open.close();
      };
    },
    function (error) {
      opened.then(function () {
        if (!lasting) return;
        lasting = false;
        page.keepsNothing(error);
      }, function () {});
    },
  );

  function path(base) {
    return kFolder + '/' + base;
  }

  function entries() {
    return FS.readdir(kFolder).filter(function (base) {
      return base !== '.' && base !== '..' && FS.isFile(FS.stat(path(base)).mode);
    });
  }

  function nodeOf(base) {
    return FS.lookupPath(path(base)).node;
  }

  function changed(base) {
    const was = kept.get(base);
    const node = nodeOf(base);
    return !was || was.node !== node || was.writes !== node.quirkWrites;
  }

  function keep(base) {
    const node = nodeOf(base);
    kept.set(base, { node: node, writes: node.quirkWrites });
  }

  function place(base, file) {
    FS.writeFile(path(base), file.contents);
    if (file.mode) FS.chmod(path(base), file.mode & 0o7777);
    if (file.mtime) FS.utime(path(base), file.mtime, file.mtime);
    keep(base);
  }

  // Writes what changed since the database was last written or read, in one transaction.
  async function writeChanges() {
    let db;
    try {
      db = await database;
    } catch (error) {
      return; // the browser keeps nothing after all: the disk is in memory (keepsNothing)
    }
    if (!lasting || closing) return;
    const names = entries();
    const puts = names.filter(changed).map(function (base) {
      const node = nodeOf(base);
      return {
        base: base,
        node: node,
        writes: node.quirkWrites,
        file: { contents: FS.readFile(path(base)), mode: node.mode, mtime: node.timestamp },
      };
    });
    const gone = Array.from(kept.keys()).filter(function (base) {
      return !names.includes(base);
    });
    if (puts.length === 0 && gone.length === 0) return;
    let tx;
    let done;
    try {
      tx = db.transaction([kFiles], 'readwrite');
      done = finished(tx);
      const store = tx.objectStore(kFiles);
      puts.forEach(function (put) {
        store.put(put.file, put.base);
      });
      gone.forEach(function (base) {
        store.delete(base);
      });
    } catch (error) {
      // The database closed under us, or a file it cannot hold: nothing is written.
      if (tx) {
        done.catch(function () {});
        try {
          tx.abort();
        } catch (ignored) {
          // already ended
        }
      }
      throw error;
    }
    await done;
    puts.forEach(function (put) {
      kept.set(put.base, { node: put.node, writes: put.writes });
    });
    gone.forEach(function (base) {
      kept.delete(base);
    });
    if (channel) channel.postMessage({ from: tab });
  }

  // One write after the other; a call made while one runs gets the next, which sees
  // the folder as it is then.
  function sync() {
    if (next) return next;
    const run = tail
      .catch(function () {})
      .then(function () {
        next = null;
        return writeChanges();
      })
      .catch(function (error) {
        page.refused(error);
        throw error;
      });
    next = run;
    tail = run;
    return run;
  }

  // Whether the folder holds the disk's files yet, and who waits for them.
  let placed = false;
  const waiting = [];
  function inPlace() {
    placed = true;
    waiting.splice(0).forEach(function (callback) {
      callback();
    });
  }

  // Another tab wrote: its files replace ours, but for the ones this tab changed and has
  // not written yet, and for the hidden files of a write in progress.
  let mounted = false;
  let missed = false;
  async function reread() {
    if (!mounted) {
      missed = true;
      return;
    }
    if (closing) return;
    let files;
    try {
      files = await readAll(await database);
    } catch (error) {
      return;
    }
    let changedHere = false;
    const present = new Set(entries());
    files.forEach(function (file, base) {
      if (base.startsWith('.')) return;
      const here = present.has(base);
      if (here && changed(base)) return;
      if (here) {
        const bytes = FS.readFile(path(base));
        if (bytes.length === file.contents.length && bytes.every((b, i) => b === file.contents[i])) return;
      }
      place(base, file);
      changedHere = true;
    });
    Array.from(kept.keys()).forEach(function (base) {
      if (files.has(base) || base.startsWith('.') || changed(base)) return;
      FS.unlink(path(base));
      kept.delete(base);
      changedHere = true;
    });
    if (changedHere) page.changedElsewhere();
  }

  if (channel) {
    channel.onmessage = function (event) {
      if (event.data && event.data.from !== tab) reread();
    };
  }

  // The folder the machine sees, in memory, with the database behind it. A write's fsync
  // waits for the transaction; so does the fsync of the folder after a rename.
  const type = {
    mount: function (mount) {
      return FS.filesystems.MEMFS.mount(mount);
    },
    syncfs: function (mount, populate, callback) {
      sync().then(
        function () {
          callback(null);
        },
        function (error) {
          callback(error);
        },
      );
    },
  };

  function watch() {
    const original = { write: FS.write, close: FS.close, rename: FS.rename, unlink: FS.unlink };
    let soon = 0;
    function later() {
      if (!soon) {
        soon = setTimeout(function () {
          soon = 0;
          sync().catch(function () {});
        }, 0);
      }
    }
    // Each write and close of a file of the folder counts, so a file written and synced
    // before its close, or emptied by its opening, shows as changed.
    const inFolder = function (stream) {
      return stream.path && stream.path.startsWith(kFolder + '/');
    };
    FS.write = function (stream) {
      const result = original.write.apply(FS, arguments);
      if (inFolder(stream)) stream.node.quirkWrites = ++writes;
      return result;
    };
    FS.close = function (stream) {
      const written = (stream.flags & 3) !== 0 && inFolder(stream);
      if (written) stream.node.quirkWrites = ++writes;
      const result = original.close.apply(FS, arguments);
      if (written) later();
      return result;
    };
    ['rename', 'unlink'].forEach(function (what) {
      FS[what] = function (first) {
        const result = original[what].apply(FS, arguments);
        if (String(first).startsWith(kFolder + '/')) later();
        return result;
      };
    });
  }

  return {
    name: name,
    opened: opened,
    lasting: function () {
      return lasting;
    },

    // In the machine's preRun: the folder, which gets the database's files once they
    // are read.
    mount: function (fs) {
      FS = fs;
      FS.mkdir(kFolder);
      opened.then(
        function (files) {
          FS.mount(type, {}, kFolder);
          files.forEach(function (file, base) {
            place(base, file);
          });
          watch();
          mounted = true;
          if (missed) reread();
          inPlace();
        },
        function (error) {
          lasting = false;
          FS.mount(FS.filesystems.MEMFS, {}, kFolder);
          page.keepsNothing(error);
          inPlace();
        },
      );
    },

    // Calls back once the folder holds the disk's files: at once when it does.
    whenMounted: function (callback) {
      if (placed) {
        callback();
      } else {
        waiting.push(callback);
      }
    },

    saved: function () {
      return lasting ? sync() : Promise.resolve();
    },

    // Empties the disk for good, at any moment (the machine loading or not), and tells
    // the other tabs. Nothing this tab holds is written after it.
    renew: async function () {
      closing = true;
      let db;
      try {
        await opened;
        db = await database;
      } catch (error) {
        return; // a disk in memory: the reload empties it
      }
      await tail.catch(function () {});
      const tx = db.transaction([kFiles], 'readwrite');
      tx.objectStore(kFiles).clear();
      await finished(tx);
      if (channel) channel.postMessage({ from: tab });
    },
  };
}

// The page's view of the host, injected at document start in every top frame:
// window.__VERBIX_HOST__ with invoke, invokeBinary and listen.
(() => {
  'use strict';
  if (window.__VERBIX_HOST__ || !window.webkit || !window.webkit.messageHandlers ||
      !window.webkit.messageHandlers.host) {
    return;
  }
  const channel = window.webkit.messageHandlers.host;
  const listeners = new Map();  // event name -> Set of {handler}

  // Every rejection is an Error whose message is the host's text.
  const asError = (e) => new Error(e && typeof e.message === 'string' ? e.message : String(e));

  // The host answers with JSON text, which keeps the key order of its records.
  const post = (message) =>
    Promise.resolve().then(() => channel.postMessage(message)).then(
        (text) => JSON.parse(text), (e) => {
          throw asError(e);
        });

  function invoke(name, args) {
    return post({kind: 'invoke', name: String(name), args: args === undefined ? {} : args});
  }

  async function invokeBinary(name, args, bytes) {
    const text = new TextEncoder().encode(JSON.stringify(args === undefined ? {} : args));
    const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    const body = new Uint8Array(4 + text.length + data.length);
    new DataView(body.buffer).setUint32(0, text.length, false);
    body.set(text, 4);
    body.set(data, 4 + text.length);
    const response =
        await fetch('app://localhost/__verbix/invoke/' + encodeURIComponent(String(name)),
                    {method: 'POST', body});
    let reply;
    try {
      reply = await response.json();
    } catch (e) {
      throw new Error('host answered ' + response.status);
    }
    if (reply && reply.ok === true) return reply.value;
    throw new Error(reply && typeof reply.error === 'string' ? reply.error
                                                             : 'host answered ' + response.status);
  }

  // The handler only joins once the host has the subscription, so nothing
  // reaches it before listen() resolves.
  function listen(event, handler) {
    const name = String(event);
    return post({kind: 'listen', event: name}).then(() => {
      const entry = {handler};
      let set = listeners.get(name);
      if (!set) {
        set = new Set();
        listeners.set(name, set);
      }
      set.add(entry);
      let active = true;
      return () => {
        if (!active) return;
        active = false;
        set.delete(entry);
        post({kind: 'unlisten', event: name}).catch(() => {});
      };
    });
  }

  // Called by the host with an event name and its JSON payload.
  function dispatch(event, payload) {
    const set = listeners.get(event);
    if (!set) return;
    for (const entry of Array.from(set)) {
      try {
        entry.handler(payload);
      } catch (e) {
        console.error('host event handler for ' + event + ' failed', e);
      }
    }
  }

  // The host keeps a window hidden until its page reports ready, and a hidden
  // page gets no animation frames, so a page waiting for its first frame to
  // report ready would wait forever. While hidden, frames come from a ~60 Hz
  // timer instead, all callbacks of one frame together.
  const nativeRequest = window.requestAnimationFrame.bind(window);
  const nativeCancel = window.cancelAnimationFrame.bind(window);
  let hiddenFrame = null;  // id -> callback, for the next timer frame
  let nextHiddenId = -1;
  const runHiddenFrame = () => {
    const callbacks = hiddenFrame;
    hiddenFrame = null;
    const now = performance.now();
    for (const callback of callbacks.values()) {
      try {
        callback(now);
      } catch (e) {
        console.error(e);
      }
    }
  };
  window.requestAnimationFrame = (callback) => {
    if (document.visibilityState !== 'hidden') return nativeRequest(callback);
    if (!hiddenFrame) {
      hiddenFrame = new Map();
      setTimeout(runHiddenFrame, 16);
    }
    const id = nextHiddenId--;
    hiddenFrame.set(id, callback);
    return id;
  };
  window.cancelAnimationFrame = (id) => {
    if (!(hiddenFrame && hiddenFrame.delete(id))) nativeCancel(id);
  };

  const fixed = (value) => ({value, writable: false, configurable: false, enumerable: false});
  Object.defineProperty(window, '__verbixHostDispatch', fixed(dispatch));
  Object.defineProperty(window, '__VERBIX_HOST__',
                        fixed(Object.freeze({invoke, invokeBinary, listen})));
})();

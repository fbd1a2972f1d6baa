// The page side of the bridge, injected before any page script. The host fills in the three
// placeholders: this web view's label, the run-time site configuration and QWebChannel's client.
(function () {
  'use strict';
  if (window.location.origin !== 'ovix://app' || window.__OVIX_BRIDGE__) return;

  var label = /*OVIX_LABEL*/null;
  var config = /*OVIX_CONFIG*/null;
  if (config) window.__OVIX_CONFIG__ = config;
  window.__OVIX_DESKTOP__ = true;

  /*OVIX_QWEBCHANNEL*/

  var host = null;
  var waiting = [];           // calls made before the transport is ready
  var nextCallId = 1;
  var pendingCalls = new Map();
  var listeners = new Map();  // event -> Set of handlers
  var nextChannelId = 1;
  var channels = new Map();

  function whenReady(send) {
    if (host) send(host); else waiting.push(send);
  }

  function parse(text) {
    try { return JSON.parse(text); } catch (e) { return null; }
  }

  function connect() {
    if (typeof qt === 'undefined' || !qt.webChannelTransport) {
      setTimeout(connect, 5);
      return;
    }
    new QWebChannel(qt.webChannelTransport, function (webChannel) {
      var endpoint = webChannel.objects.ovixHost;
      endpoint.commandReplied.connect(function (callId, ok, text) {
        var call = pendingCalls.get(callId);
        if (!call) return;
        pendingCalls.delete(callId);
        if (ok) call.resolve(parse(text)); else call.reject(text);
      });
      endpoint.eventDelivered.connect(function (event, text) {
        var handlers = listeners.get(event);
        if (!handlers) return;
        var message = { event: event, payload: parse(text) };
        Array.from(handlers).forEach(function (handler) {
          try { handler(message); } catch (e) { console.error('[bridge] listener of ' + event + ' failed', e); }
        });
      });
      endpoint.channelMessage.connect(function (channelId, text) {
        var onMessage = channels.get(channelId);
        if (onMessage) onMessage(parse(text));
      });
      host = endpoint;
      waiting.splice(0).forEach(function (send) { send(endpoint); });
    });
  }

  function invoke(name, args) {
    return new Promise(function (resolve, reject) {
      var callId = nextCallId++;
      var text;
      try {
        text = JSON.stringify(args === undefined ? {} : args);
      } catch (e) {
        reject(String(e));
        return;
      }
      pendingCalls.set(callId, { resolve: resolve, reject: reject });
      whenReady(function (endpoint) { endpoint.invoke(callId, String(name), text); });
    });
  }

  function listen(event, handler) {
    var handlers = listeners.get(event);
    if (!handlers) { handlers = new Set(); listeners.set(event, handlers); }
    var entry = function (message) { handler(message); };
    handlers.add(entry);
    return function unlisten() { handlers.delete(entry); };
  }

  function once(event, handler) {
    var unlisten = listen(event, function (message) { unlisten(); handler(message); });
    return unlisten;
  }

  function emitTo(target, event, payload) {
    var text = JSON.stringify(payload === undefined ? null : payload);
    whenReady(function (endpoint) { endpoint.emitEvent(target, String(event), text); });
  }

  function channel(onMessage) {
    var id = nextChannelId++;
    channels.set(id, onMessage);
    return {
      id: id,
      close: function () { channels.delete(id); },
      toJSON: function () { return { __ovixChannel: id }; },
    };
  }

  window.__OVIX_BRIDGE__ = Object.freeze({
    label: label,
    invoke: invoke,
    listen: listen,
    once: once,
    emit: function (event, payload) { emitTo('', event, payload); },
    emitTo: function (target, event, payload) { emitTo(String(target), event, payload); },
    channel: channel,
  });

  // The window stays off screen until its page has painted something: then it may appear.
  if (typeof PerformanceObserver === 'function') {
    var paints = new PerformanceObserver(function (list) {
      if (!list.getEntries().some(function (e) { return e.name === 'first-contentful-paint'; })) return;
      paints.disconnect();
      whenReady(function (endpoint) { endpoint.notePainted(); });
    });
    paints.observe({ type: 'paint', buffered: true });
  }

  // Frameless windows: dragging an element marked data-ovix-drag-region moves the window.
  document.addEventListener('mousedown', function (e) {
    if (e.button !== 0 || !(e.target instanceof Element)) return;
    var region = e.target.closest('[data-ovix-drag-region]');
    if (!region || e.target.closest('button, a, input, textarea, select, [data-ovix-no-drag]')) return;
    e.preventDefault();
    invoke('shell:window_start_dragging').catch(function () {});
  }, true);

  connect();
})();

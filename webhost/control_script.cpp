// /control.js: what a page loads to reach the host's controls.
//   const scanner = await controls.create("VELMORASCANNER.VelmoraScannerCtrl.1");
//   document.body.appendChild(scanner.element);   // its face, sized by the page
//   scanner.addEventListener("EndCheckDev", type => ...);
//   const n = await scanner.VM_CheckDev_thread(["cam*1"], 1);
// One async method per dispatch method, named from the type information;
// a failure rejects with an Error whose hresult is the call's HRESULT. The
// control's windows are drawn in canvases inside `element` and the
// person's input over them goes back to the control (PROTOCOL.md).
#include "server.h"

namespace webhost {

// The script opens one WebSocket, on the first request, at the host its own URL names. Each
// request gets a fresh id and waits in pending until an answer with that id arrives; messages
// carrying event, layers or document go by handle to a Control instead. When the socket closes,
// the waiting requests are rejected and the next request connects again. Error codes are signed:
// -2147467259 prints as 0x80004005 after the >>> 0. create registers the Control in promise
// callbacks that run before the next socket message, so a push right after the answer finds its
// object.
const std::string& ControlScript() {
  // The text runs to the closing )JS", so that sequence must not occur inside. Canvases are kept
  // by window id, and a canvas is resized only when its size differs, because setting width or
  // height clears it. Bands decode in parallel but are drawn through each layer's promise chain,
  // so an older, slower band cannot paint over a newer one; a failed decode is counted and the
  // chain goes on. Pointer positions are scaled to canvas pixels: 100 CSS pixels into an 800-pixel
  // canvas shown 400 wide gives x = 200.
  static const std::string script = R"JS((function () {
  "use strict";
  var base = document.currentScript ? new URL(document.currentScript.src) : new URL(location.href);
  var url = "ws://" + base.host + "/ws";
  var socket = null, opened = null, nextId = 1;
  var pending = new Map(), objects = new Map();

  function fail(hresult, text) {
    var e = new Error(text || ("HRESULT 0x" + (hresult >>> 0).toString(16)));
    e.hresult = hresult;
    return e;
  }

  function connect() {
    if (opened) return opened;
    opened = new Promise(function (resolve, reject) {
      socket = new WebSocket(url);
      socket.binaryType = "arraybuffer";
      socket.onopen = function () { resolve(socket); };
      socket.onerror = function () {
        // A page sees a refused handshake as it sees no host at all; a host
        // that still answers plain requests has refused this page's origin.
        fetch(base.origin + "/control.js", { mode: "no-cors", cache: "no-store" }).then(function () {
          reject(fail(-2147024891, "the control host does not allow pages from " + location.origin));
        }, function () {
          reject(fail(-2147467259, "the control host cannot be reached"));
        });
      };
      socket.onclose = function () {
        pending.forEach(function (p) { p.reject(fail(-2147467259, "the control host closed the connection")); });
        pending.clear();
        opened = null;
      };
      socket.onmessage = function (m) {
        if (typeof m.data !== "string") {
          onFrame(m.data);
          return;
        }
        var msg = JSON.parse(m.data);
        if (msg.event !== undefined || msg.layers !== undefined || msg.document !== undefined) {
          var target = objects.get(msg.handle);
          if (!target) return;
          if (msg.layers !== undefined) target._layers(msg.layers);
          else if (msg.document !== undefined) target._document(msg.document);
          else target._fire(msg.event, msg.args);
          return;
        }
        var p = pending.get(msg.id);
        if (!p) return;
        pending.delete(msg.id);
        if (msg.ok) p.resolve(msg); else p.reject(fail(msg.hresult));
      };
    });
    return opened;
  }

  function send(request) {
    return connect().then(function (ws) {
      return new Promise(function (resolve, reject) {
        request.id = nextId++;
        pending.set(request.id, { resolve: resolve, reject: reject });
        ws.send(JSON.stringify(request));
      });
    });
  }

  function Control(answer) {
    var self = this, listeners = new Map();
    this.handle = answer.handle;
    this.surface = new Surface(this);
    this.element = this.surface.element;
    this.methods = answer.methods;
    this.events = answer.events;
    answer.methods.forEach(function (m) {
      self[m.name] = function () {
        var args = Array.prototype.slice.call(arguments);
        return send({ op: "call", handle: self.handle, dispid: m.dispid, args: args })
          .then(function (r) { return r.result; });
      };
    });
    this.addEventListener = function (name, fn) {
      if (!listeners.has(name)) listeners.set(name, []);
      listeners.get(name).push(fn);
    };
    this.removeEventListener = function (name, fn) {
      var list = listeners.get(name) || [];
      var i = list.indexOf(fn);
      if (i >= 0) list.splice(i, 1);
    };
    this.resize = function (width, height) {
      return send({ op: "resize", handle: self.handle, width: width, height: height }).then(function () {});
    };
    this._layers = function (list) {
      self.surface.setLayers(list);
      self._fire("layers", [list]);
    };
    this._document = function (doc) {
      self._fire("document", [doc]);
      showDocument(doc);
    };
    this.release = function () {
      objects.delete(self.handle);
      self.surface.setLayers([]);
      return send({ op: "release", handle: self.handle }).then(function () {});
    };
    this._fire = function (name, args) {
      (listeners.get(name) || []).slice().forEach(function (fn) { fn.apply(self, args); });
    };
  }

  // ---- The control's face: its windows drawn in the page.
  // control.element is a block for the page's layout, sized by the page
  // (800 x 600 until it says otherwise); the control's own window fills it
  // and the windows it opens (message boxes, menus, dialogs) lie over it.
  // The person's pointer, wheel and keys over them go back to the control.
  function Surface(control) {
    var el = document.createElement("div");
    el.className = "control-host-surface";
    el.style.position = "relative";
    el.style.display = "inline-block";
    el.style.width = "800px";
    el.style.height = "600px";
    el.style.overflow = "visible";
    var layers = new Map(), sentSize = "", sizeTimer = null;
    this.element = el;
    this.frames = 0;   // drawn
    this.failed = 0;   // that did not decode
    this.dropped = 0;  // for no layer
    var surface = this;

    function send(message) {
      message.op = "input";
      message.handle = control.handle;
      if (socket && socket.readyState === 1) socket.send(JSON.stringify(message));
    }

    function point(canvas, e) {
      var r = canvas.getBoundingClientRect();
      var sx = r.width ? canvas.width / r.width : 1, sy = r.height ? canvas.height / r.height : 1;
      return { x: Math.round((e.clientX - r.left) * sx), y: Math.round((e.clientY - r.top) * sy) };
    }

    function listen(layer) {
      var c = layer.canvas;
      c.tabIndex = 0;
      c.style.outline = "none";
      c.style.touchAction = "none";
      c.addEventListener("pointerdown", function (e) {
        c.focus({ preventScroll: true });
        try { c.setPointerCapture(e.pointerId); } catch (x) {}
        var p = point(c, e);
        send({ window: layer.id, type: "mouse", event: "down", button: e.button, x: p.x, y: p.y });
        e.preventDefault();
      });
      c.addEventListener("pointerup", function (e) {
        var p = point(c, e);
        send({ window: layer.id, type: "mouse", event: "up", button: e.button, x: p.x, y: p.y });
        e.preventDefault();
      });
      c.addEventListener("pointermove", function (e) {
        var p = point(c, e);
        send({ window: layer.id, type: "mouse", event: "move", x: p.x, y: p.y });
      });
      c.addEventListener("wheel", function (e) {
        var p = point(c, e);
        if (e.deltaY) send({ window: layer.id, type: "mouse", event: "wheel", x: p.x, y: p.y, delta: e.deltaY < 0 ? 120 : -120 });
        e.preventDefault();
      }, { passive: false });
      c.addEventListener("contextmenu", function (e) { e.preventDefault(); });
      function key(e, down) {
        if (down && e.key && e.key.length === 1 && e.key.charCodeAt(0) > 127) {
          send({ window: layer.id, type: "char", ch: e.key.codePointAt(0) });
        } else if (e.keyCode > 0 && e.keyCode < 255) {
          send({ window: layer.id, type: "key", event: down ? "down" : "up", vk: e.keyCode });
        }
        e.preventDefault();
      }
      c.addEventListener("keydown", function (e) { key(e, true); });
      c.addEventListener("keyup", function (e) { key(e, false); });
    }

    this.setLayers = function (list) {
      var keep = new Set();
      list.forEach(function (l, i) {
        keep.add(l.window);
        var layer = layers.get(l.window);
        if (!layer) {
          var canvas = document.createElement("canvas");
          canvas.style.position = "absolute";
          layer = { id: l.window, canvas: canvas, ctx: canvas.getContext("2d"), chain: Promise.resolve() };
          listen(layer);
          layers.set(l.window, layer);
          el.appendChild(canvas);
        }
        var c = layer.canvas;
        if (c.width !== l.width) c.width = l.width;
        if (c.height !== l.height) c.height = l.height;
        c.style.left = l.x + "px";
        c.style.top = l.y + "px";
        c.style.width = l.width + "px";
        c.style.height = l.height + "px";
        c.style.zIndex = String(i + 1);
        c.dataset.kind = l.kind;
        c.dataset.title = l.title;
        layer.info = l;
        if (l.modal && i > 0) c.focus({ preventScroll: true });
      });
      layers.forEach(function (layer, id) {
        if (keep.has(id)) return;
        layer.canvas.remove();
        layers.delete(id);
      });
    };

    this.drawFrame = function (id, x, y, type, data) {
      var layer = layers.get(id);
      if (!layer) {
        surface.dropped++;
        return;
      }
      var decoded = createImageBitmap(new Blob([data], { type: type }));
      // Decoded side by side, drawn in the order they came.
      layer.chain = layer.chain.then(function () { return decoded; }).then(function (bitmap) {
        layer.ctx.drawImage(bitmap, x, y);
        if (bitmap.close) bitmap.close();
        surface.frames++;
      }).catch(function () { surface.failed++; });
    };

    // What is shown now: one entry per window, bottom first.
    this.layers = function () {
      var out = [];
      layers.forEach(function (layer) {
        var l = layer.info || {};
        out.push({ window: layer.id, kind: l.kind, title: l.title, modal: l.modal, x: l.x, y: l.y,
                   width: l.width, height: l.height, canvas: layer.canvas });
      });
      return out;
    };
    // Resolves once every frame that came so far is drawn.
    this.settled = function () {
      var all = [];
      layers.forEach(function (layer) { all.push(layer.chain); });
      return Promise.all(all);
    };

    function sendSize() {
      var w = Math.round(el.clientWidth), h = Math.round(el.clientHeight);
      if (w < 1 || h < 1 || w > 10000 || h > 10000) return;
      var size = w + "x" + h;
      if (size === sentSize) return;
      sentSize = size;
      control.resize(w, h).catch(function () {});
    }
    if (window.ResizeObserver) {
      new ResizeObserver(function () {
        clearTimeout(sizeTimer);
        sizeTimer = setTimeout(sendSize, 30);
      }).observe(el);
    }
  }

  // A picture the control opened is shown over the page; any other file is
  // offered for download. Both come from the host, by the token it gave.
  function showDocument(doc) {
    var href = "http://" + base.host + doc.url;
    if (doc.kind !== "picture") {
      var a = document.createElement("a");
      a.href = href;
      a.download = doc.name;
      document.body.appendChild(a);
      a.click();
      a.remove();
      return;
    }
    var veil = document.createElement("div");
    veil.className = "control-host-picture";
    veil.style.cssText = "position:fixed;left:0;top:0;right:0;bottom:0;z-index:2147483647;" +
      "background:rgba(0,0,0,0.85);display:flex;align-items:center;justify-content:center;cursor:zoom-out";
    var img = document.createElement("img");
    img.src = href;
    img.alt = doc.name;
    img.style.cssText = "max-width:96%;max-height:96%;object-fit:contain";
    veil.appendChild(img);
    function close() { veil.remove(); document.removeEventListener("keydown", onKey, true); }
    function onKey(e) { if (e.key === "Escape") close(); }
    veil.addEventListener("click", close);
    document.addEventListener("keydown", onKey, true);
    document.body.appendChild(veil);
  }

  function onFrame(buffer) {
    if (buffer.byteLength <= 32) return;
    var v = new DataView(buffer);
    if (v.getUint32(0, false) !== 0x434B4631) return;  // "CKF1"
    var target = objects.get(v.getUint32(4, true));
    if (!target) return;
    var type = v.getUint8(28) === 2 ? "image/jpeg" : "image/png";
    target.surface.drawFrame(v.getUint32(8, true), v.getInt32(12, true), v.getInt32(16, true), type, buffer.slice(32));
  }

  window.controls = {
    create: function (progId) {
      return send({ op: "create", progId: progId }).then(function (answer) {
        var c = new Control(answer);
        objects.set(c.handle, c);
        return c;
      });
    }
  };
})();
)JS";
  // The string is built on the first call and lives until the program ends, so callers may keep
  // the reference. The script's onFrame must stay in step with EncodeFrame: it reads the magic
  // big-endian but the handle, window, x and y little-endian, and takes the picture from byte 32.
  // It ignores the header's width and height, since the decoded bitmap has its own size. Input
  // messages carry no id and get no answer; they are dropped while the socket is not open. release
  // forgets the handle before telling the host, so late pushes for it are ignored.
  return script;
}

}  // namespace webhost

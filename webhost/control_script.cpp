// /control.js: what a page loads to reach the host's controls.
//   const scanner = await controls.create("VELMORASCANNER.VelmoraScannerCtrl.1");
//   scanner.addEventListener("EndCheckDev", type => ...);
//   const n = await scanner.VM_CheckDev_thread(["cam*1"], 1);
// One async method per dispatch method, named from the type information;
// a failure rejects with an Error whose hresult is the call's HRESULT.
#include "server.h"

namespace webhost {

const std::string& ControlScript() {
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
        var msg = JSON.parse(m.data);
        if (msg.event !== undefined) {
          var target = objects.get(msg.handle);
          if (target) target._fire(msg.event, msg.args);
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
    this.release = function () {
      objects.delete(self.handle);
      return send({ op: "release", handle: self.handle }).then(function () {});
    };
    this._fire = function (name, args) {
      (listeners.get(name) || []).slice().forEach(function (fn) { fn.apply(self, args); });
    };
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
  return script;
}

}  // namespace webhost

#include "platform/gtk/bridge_script.hpp"

namespace korva::platform::gtk {

// window.__KORVA_DESKTOP__.invoke(command, args?) → Promise.
// The call travels as JSON text (a value that cannot be cloned would otherwise be lost on the
// way), written as {"command":"name","args":…} so that native code reads only the name and
// leaves the arguments to their command. Typed arrays (canvas pixels) go as arrays of
// numbers; integer ones are joined directly, a receipt has two million of them. The result comes
// back as JSON text so object members keep their order, and a rejection carries the plain error
// text. Every call has a deadline so it can never hang.
const char* const kBridgeScript = R"JS((() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.korva;
  if (!channel || window.__KORVA_DESKTOP__) return;
  const TIMEOUT_MS = 10 * 60 * 1000;
  const textOf = (error) =>
    error && typeof error === 'object' && 'message' in error ? String(error.message) : String(error);
  const INTEGER_VIEWS = [Uint8Array, Uint8ClampedArray, Int8Array, Uint16Array, Int16Array,
    Uint32Array, Int32Array];
  const isIntegerView = (value) => INTEGER_VIEWS.some((type) => value instanceof type);
  const viewsAsArrays = (key, value) =>
    ArrayBuffer.isView(value) && !(value instanceof DataView) ? Array.from(value) : value;
  const isPlainObject = (value) => {
    if (value === null || typeof value !== 'object' || typeof value.toJSON === 'function') {
      return false;
    }
    const proto = Object.getPrototypeOf(value);
    return proto === Object.prototype || proto === null;
  };
  const memberText = (value) => {
    if (isIntegerView(value)) return '[' + Array.prototype.join.call(value, ',') + ']';
    if (Array.isArray(value) && value.every((item) => typeof item === 'number')) {
      return JSON.stringify(value);
    }
    return JSON.stringify(value, viewsAsArrays);
  };
  const argsText = (args) => {
    if (args === undefined) return 'null';
    if (!isPlainObject(args)) return JSON.stringify(args, viewsAsArrays) ?? 'null';
    const members = [];
    for (const key of Object.keys(args)) {
      const text = memberText(args[key]);
      if (text !== undefined) members.push(JSON.stringify(key) + ':' + text);
    }
    return '{' + members.join(',') + '}';
  };
  function invoke(command, args) {
    return new Promise((resolve, reject) => {
      const name = String(command);
      let message;
      try {
        message = '{"command":' + JSON.stringify(name) + ',"args":' + argsText(args) + '}';
      } catch (error) {
        reject(`invalid args for command \`${name}\`: ${textOf(error)}`);
        return;
      }
      let settled = false;
      const timer = setTimeout(() => {
        settled = true;
        reject(`command \`${name}\` did not answer within ${TIMEOUT_MS / 1000} s`);
      }, TIMEOUT_MS);
      const settle = (fn, value) => {
        if (settled) return;
        settled = true;
        clearTimeout(timer);
        fn(value);
      };
      let sent;
      try {
        sent = channel.postMessage(message);
      } catch (error) {
        settle(reject, textOf(error));
        return;
      }
      Promise.resolve(sent).then(
        (reply) => {
          let value;
          try {
            value = JSON.parse(reply);
          } catch (error) {
            settle(reject, `command \`${name}\` answered with invalid JSON`);
            return;
          }
          settle(resolve, value);
        },
        (error) => settle(reject, textOf(error)),
      );
    });
  }
  Object.defineProperty(window, '__KORVA_DESKTOP__', {
    value: Object.freeze({ invoke }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
)JS";

}  // namespace korva::platform::gtk

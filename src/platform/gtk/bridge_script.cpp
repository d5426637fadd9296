#include "platform/gtk/bridge_script.hpp"

namespace korva::platform::gtk {

// window.__KORVA_DESKTOP__.invoke(command, args?) → Promise.
// The call travels as JSON text (a value that cannot be cloned would otherwise be lost on the
// way), the result comes back as JSON text so object members keep their order, and a
// rejection carries the plain error text. Every call has a deadline so it can never hang.
const char* const kBridgeScript = R"JS((() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.korva;
  if (!channel || window.__KORVA_DESKTOP__) return;
  const TIMEOUT_MS = 10 * 60 * 1000;
  const textOf = (error) =>
    error && typeof error === 'object' && 'message' in error ? String(error.message) : String(error);
  function invoke(command, args) {
    return new Promise((resolve, reject) => {
      const name = String(command);
      let message;
      try {
        message = JSON.stringify({ command: name, args: args === undefined ? null : args });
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

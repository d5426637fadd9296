#include "platform/gtk/bridge_script.hpp"

namespace korva::platform::gtk {

// window.__KORVA_DESKTOP__.invoke(command, args?) → Promise.
// The call travels as JSON text (a value that cannot be cloned would otherwise be lost on the
// way), written as {"command":"name","args":…} so that native code reads only the name and
// leaves the arguments to their command. WebKit carries message text at a few megabytes a
// second, so byte arrays of an argument object (canvas pixels: a Uint8ClampedArray, a
// Uint8Array, or a long array of integers 0–255) are packed: zlib-compressed, in base64, on
// lines of their own after the JSON text (platform/packed_bytes.hpp); a receipt of two
// million bytes becomes some tens of kilobytes. Other typed arrays go as arrays of numbers.
// Messages leave in the order of the calls even while a packing is under way. The result
// comes back as JSON text so object members keep their order, and a rejection carries the
// plain error text. Every call has a deadline so it can never hang.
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
  // Byte arrays shorter than this stay numbers: packing them saves nothing.
  const PACK_MIN = 1024;
  const canPack = typeof CompressionStream === 'function' &&
    typeof Uint8Array.prototype.toBase64 === 'function';
  // The bytes of `value` when it is worth packing, copied (the page may change its array
  // once invoke returns); null otherwise.
  const packableBytes = (value) => {
    if (!canPack) return null;
    if (value instanceof Uint8Array || value instanceof Uint8ClampedArray) {
      return value.length >= PACK_MIN ? new Uint8Array(value) : null;
    }
    if (!Array.isArray(value) || value.length < PACK_MIN) return null;
    const bytes = new Uint8Array(value.length);
    for (let i = 0; i < value.length; i++) {
      const item = value[i];
      // True only for the numbers 0 to 255 without a fraction.
      if ((item & 255) !== item) return null;
      bytes[i] = item;
    }
    return bytes;
  };
  const pack = async (key, bytes) => {
    const stream = new CompressionStream('deflate');
    const writer = stream.writable.getWriter();
    writer.write(bytes).catch(() => {});
    writer.close().catch(() => {});
    const packed = new Uint8Array(await new Response(stream.readable).arrayBuffer());
    return '\n#' + JSON.stringify(key) + ' ' + bytes.length + ' ' + packed.toBase64();
  };
  const memberText = (value) => {
    if (isIntegerView(value)) return '[' + Array.prototype.join.call(value, ',') + ']';
    if (Array.isArray(value) && value.every((item) => typeof item === 'number')) {
      return JSON.stringify(value);
    }
    return JSON.stringify(value, viewsAsArrays);
  };
  // The argument text and the byte arrays to pack after it ([key, bytes] pairs).
  const argsText = (args) => {
    if (args === undefined) return { text: 'null', bytes: [] };
    if (!isPlainObject(args)) {
      return { text: JSON.stringify(args, viewsAsArrays) ?? 'null', bytes: [] };
    }
    const members = [];
    const bytes = [];
    for (const key of Object.keys(args)) {
      const packable = packableBytes(args[key]);
      if (packable) {
        bytes.push([key, packable]);
        continue;
      }
      const text = memberText(args[key]);
      if (text !== undefined) members.push(JSON.stringify(key) + ':' + text);
    }
    return { text: '{' + members.join(',') + '}', bytes };
  };
  // The message of a call; a promise of it when there are bytes to pack. A packing that
  // fails sends those bytes as numbers instead.
  const messageOf = (name, args) => {
    const { text, bytes } = argsText(args);
    const head = '{"command":' + JSON.stringify(name) + ',"args":';
    if (bytes.length === 0) return head + text + '}';
    return Promise.all(bytes.map(([key, data]) => pack(key, data))).then(
      (lines) => head + text + '}' + lines.join(''),
      () => {
        const members = bytes.map(([key, data]) => JSON.stringify(key) + ':' + memberText(data));
        const inner = text.slice(1, -1);
        return head + '{' + (inner ? inner + ',' : '') + members.join(',') + '}}';
      },
    );
  };
  // Calls are posted in the order they were made: while a packing is under way, later calls
  // wait for their turn behind it (for the posting only, not for the answers).
  let queue = null;
  function invoke(command, args) {
    return new Promise((resolve, reject) => {
      const name = String(command);
      const argsError = (error) => `invalid args for command \`${name}\`: ${textOf(error)}`;
      let message;
      try {
        message = messageOf(name, args);
      } catch (error) {
        reject(argsError(error));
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
      const answered = (reply) => {
        let value;
        try {
          value = JSON.parse(reply);
        } catch (error) {
          settle(reject, `command \`${name}\` answered with invalid JSON`);
          return;
        }
        settle(resolve, value);
      };
      const post = (text) => {
        if (settled) return;
        let sent;
        try {
          sent = channel.postMessage(text);
        } catch (error) {
          settle(reject, textOf(error));
          return;
        }
        Promise.resolve(sent).then(answered, (error) => settle(reject, textOf(error)));
      };
      if (typeof message === 'string' && queue === null) {
        post(message);
        return;
      }
      const turn = (queue ?? Promise.resolve())
        .then(() => message)
        .then(post, (error) => settle(reject, argsError(error)));
      queue = turn;
      turn.then(() => {
        if (queue === turn) queue = null;
      });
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

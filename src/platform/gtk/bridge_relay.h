// The relay script the window injects into the top frame, in a script world
// of its own. It is the only script that can reach the native message
// handler; the page's bundle talks to it through window.postMessage.
#pragma once

namespace vt::gtk {

inline constexpr const char* kBridgeWorld = "vantorine-bridge";
inline constexpr const char* kBridgeHandler = "vantorine";

inline constexpr const char* kBridgeRelayScript = R"js((() => {
  'use strict';
  if (window !== window.top) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.vantorine;
  if (!handler) return;
  const TAG = 'vantorineBridge';
  // Tells the page's bundle that it runs inside the window (a development
  // build serves it from the development server, not from our scheme).
  if (document.documentElement) document.documentElement.setAttribute('data-vantorine-shell', '');
  const post = (message) => window.postMessage(message, '*');
  window.addEventListener('message', (event) => {
    if (event.source !== window) return;
    const data = event.data;
    if (!data || data[TAG] !== 'request' || typeof data.id !== 'number' || typeof data.body !== 'string') return;
    const id = data.id;
    handler.postMessage(data.body).then(
      (reply) => post({ [TAG]: 'reply', id, reply: String(reply) }),
      (error) => post({ [TAG]: 'reply', id, reply: JSON.stringify({ err: String((error && error.message) || error) }) }),
    );
  });
  Object.defineProperty(globalThis, '__vantorineDeliver', {
    value: (text) => post({ [TAG]: 'event', message: String(text) }),
  });
})();)js";

}  // namespace vt::gtk

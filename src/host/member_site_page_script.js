// Injected at document start into the main frame of every page of the member-site window.
// Sends every full page load outside the member desk back to /vaza/vip, and hides the public
// site's header, footer and sticky call-to-action bars with CSS only (the site's own rendering
// owns those elements, so nothing is removed).
(function () {
  "use strict";

  var VAZA_VIP = "/vaza/vip";
  var CSS = [
    "body { --qel-desk-top: 0px; --qel-desk-intro: 1.5rem; }",
    "body > header { display: none !important; }",
    "body > footer { display: none !important; }",
    "[class*='sticky-cta'], [class*='StickyMobile'] { display: none !important; }",
    "main > section:first-child { padding-top: 1.5rem !important; }",
  ].join("\n");

  function isVazaVip() {
    var path = window.location.pathname;
    return path === VAZA_VIP || path.indexOf(VAZA_VIP + "/") === 0;
  }

  function isLoginPage() {
    return window.location.pathname.indexOf("/compte/login") === 0;
  }

  function ensureCss() {
    try {
      if (!document.head || document.getElementById("qel-desk-css")) return;
      var style = document.createElement("style");
      style.id = "qel-desk-css";
      style.textContent = CSS;
      document.head.appendChild(style);
    } catch (e) {
      // The page keeps its own look when the style cannot be added.
    }
  }

  function boot() {
    ensureCss();
    new MutationObserver(ensureCss).observe(document.documentElement, {
      childList: true,
      subtree: false,
    });
  }

  if (!isVazaVip() && !isLoginPage() && window.location.pathname.indexOf("/api/auth/") !== 0) {
    // The rest of this document is never read, so none of its scripts can stop the redirect.
    window.stop();
    window.location.replace(VAZA_VIP);
    return;
  }
  if (document.readyState === "loading") {
    document.addEventListener("DOMContentLoaded", boot, { once: true });
  } else {
    boot();
  }
})();

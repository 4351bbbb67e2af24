// The "Mode discret" switch of the top bar: a toggle button (Tab, then Space or Enter) that turns
// the masking of amounts on or off and draws the shown view again.
import "./privacy-toggle.css";
import { iconSvg } from "../shell/helpers";
import { isPrivacyOn, onPrivacyChanged, setPrivacy } from "../shell/privacy";
import { renderRoute } from "./router";

export function privacyToggleHtml(): string {
  const pressed = isPrivacyOn() ? "true" : "false";
  return (
    `<button type="button" class="button compact privacy-toggle" id="privacy-toggle" aria-pressed="${pressed}" ` +
    `title="Masque les montants et les soldes à l’écran">${iconSvg("eye")}Mode discret</button>`
  );
}

export function wirePrivacyToggle(): void {
  const button = document.getElementById("privacy-toggle");
  button?.addEventListener("click", () => setPrivacy(!isPrivacyOn()));
  onPrivacyChanged((on) => {
    button?.setAttribute("aria-pressed", on ? "true" : "false");
    document.body.classList.toggle("privacy-on", on);
    renderRoute();
  });
  document.body.classList.toggle("privacy-on", isPrivacyOn());
}

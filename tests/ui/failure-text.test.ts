// @vitest-environment happy-dom
import { describe, expect, test } from "vitest";
import {
  MSG_BACKUP_JSON,
  MSG_CLIENT,
  MSG_HUB_TIMEOUT,
  MSG_HUB_UNREACHABLE,
  MSG_JSON,
  MSG_NETWORK,
  explainFailure,
  failureHtml,
  showFailureToast,
} from "../../ui/shell/failure-text";
import { hubStateOf } from "../../ui/terminal/index";

const CURL_REFUSED =
  "hub injoignable (http://127.0.0.1:8791/api/vaza/vardo-signals) : Failed to connect to 127.0.0.1 port 8791 after 0 ms: Couldn't connect to server";

describe("failures from the network stack and the JSON parser", () => {
  test.each([
    [CURL_REFUSED, MSG_HUB_UNREACHABLE, CURL_REFUSED],
    [
      "hub injoignable (http://127.0.0.1:8791/api) : Timeout was reached",
      MSG_HUB_TIMEOUT,
      "hub injoignable (http://127.0.0.1:8791/api) : Timeout was reached",
    ],
    [
      "Error resolving “kestramovila.com”: Name or service not known",
      MSG_NETWORK,
      "Error resolving “kestramovila.com”: Name or service not known",
    ],
    ["JSON Parse error: Unexpected EOF", MSG_JSON, "JSON Parse error: Unexpected EOF"],
    [
      "json : [json.exception.parse_error.101] syntax error",
      MSG_JSON,
      "json : [json.exception.parse_error.101] syntax error",
    ],
    ["client: out of memory", MSG_CLIENT, "client: out of memory"],
    // Our own French texts stay as they are, with no second line.
    ["Chemin hub invalide.", "Chemin hub invalide.", ""],
    ["Le service répond avec une erreur (503).", "Le service répond avec une erreur (503).", ""],
  ])("%s", (message, sentence, detail) => {
    expect(explainFailure(new Error(message))).toEqual({ sentence, detail });
  });

  test("a broken backup says so in its own words; the parser's text follows, small and escaped", () => {
    expect(
      explainFailure(new SyntaxError("JSON Parse error: Unexpected EOF"), MSG_BACKUP_JSON).sentence,
    ).toBe(MSG_BACKUP_JSON);
    expect(failureHtml("JSON Parse error: <b>")).toBe(
      `${MSG_JSON} <small class="failure-detail">JSON Parse error: &lt;b&gt;</small>`,
    );
    document.body.innerHTML = '<div id="toasts"></div>';
    showFailureToast(new SyntaxError("Unexpected end of JSON input"), MSG_BACKUP_JSON);
    const toast = document.querySelector(".toast.error") as HTMLElement;
    expect(toast.firstChild?.textContent).toBe(MSG_BACKUP_JSON);
    expect(toast.querySelector(".failure-detail")?.textContent).toBe("Unexpected end of JSON input");
  });

  test.each([
    [
      "both refused",
      [
        { ok: false, error: CURL_REFUSED },
        { ok: false, error: CURL_REFUSED },
      ],
      "down",
    ],
    ["one answered", [{ ok: true }, { ok: false, error: CURL_REFUSED }], "up"],
    // An answer the dashboard cannot read still came from a running hub.
    [
      "unreadable answers",
      [
        { ok: false, error: "Format de réponse inattendu" },
        { ok: false, error: CURL_REFUSED },
      ],
      "up",
    ],
  ] as const)("hub state when %s", (_name, outcomes, state) => {
    expect(hubStateOf(outcomes)).toBe(state);
  });
});

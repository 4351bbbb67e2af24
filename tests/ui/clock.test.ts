import { describe, expect, it } from "vitest";
import {
  AS_REPORTED,
  NEW_YORK_SERVER,
  clockOf,
  instantOf,
  isServerClock,
  timeReading,
  wallSeconds,
  wallText,
} from "../../ui/trades/clock";
import { clockMark } from "../../ui/trades/clock-names";

const utc = (text: string) => wallSeconds(text);

describe("server time read in another clock", () => {
  // 2026: New York moves on 8 March and back on 1 November, Paris on 29 March and 25 October.
  // Between those dates the MetaTrader server (New York + 7 h) is two hours ahead of Paris.
  it.each([
    ["winter", "2026-01-15T10:00:00", "2026-01-15T09:00:00", "2026-01-15T03:00:00"],
    ["before New York moves", "2026-03-06T10:00:00", "2026-03-06T09:00:00", "2026-03-06T03:00:00"],
    ["New York moved, Paris not yet", "2026-03-16T10:00:00", "2026-03-16T08:00:00", "2026-03-16T03:00:00"],
    ["last day Paris is behind", "2026-03-28T10:00:00", "2026-03-28T08:00:00", "2026-03-28T03:00:00"],
    ["both on summer time", "2026-03-30T10:00:00", "2026-03-30T09:00:00", "2026-03-30T03:00:00"],
    ["Paris back, New York not yet", "2026-10-27T10:00:00", "2026-10-27T08:00:00", "2026-10-27T03:00:00"],
    ["both back", "2026-11-03T10:00:00", "2026-11-03T09:00:00", "2026-11-03T03:00:00"],
  ])("%s", (_name, server, paris, newYork) => {
    expect(timeReading(NEW_YORK_SERVER, "Europe/Paris").text(server)).toBe(paris);
    expect(timeReading(NEW_YORK_SERVER, "America/New_York").text(server)).toBe(newYork);
  });

  it("changes the server's offset at New York's own change, 07:00 UTC on 8 March", () => {
    const reading = timeReading(NEW_YORK_SERVER, "UTC");
    expect(reading.text("2026-03-08T08:59:59")).toBe("2026-03-08T06:59:59");
    expect(reading.text("2026-03-08T10:00:00")).toBe("2026-03-08T07:00:00");
    // The server's clock jumps from 09:00 to 10:00: a time in between lands after the change.
    expect(reading.text("2026-03-08T09:30:00")).toBe("2026-03-08T07:30:00");
  });

  it.each([
    ["GMT+3 all year", "Etc/GMT-3", "2026-07-01T12:00:00", "2026-07-01T11:00:00"],
    ["GMT", "UTC", "2026-07-01T12:00:00", "2026-07-01T14:00:00"],
    ["Paris", "Europe/Paris", "2026-07-01T12:00:00", "2026-07-01T12:00:00"],
    ["any zone", "Asia/Tokyo", "2026-07-01T12:00:00", "2026-07-01T05:00:00"],
  ])("server on %s", (_name, server, time, paris) => {
    expect(timeReading(server, "Europe/Paris").text(time)).toBe(paris);
  });

  it("puts a Sunday-evening open in New York on Monday in Paris", () => {
    const text = timeReading("America/New_York", "Europe/Paris").text("2026-01-11T18:30:00");
    expect(text).toBe("2026-01-12T00:30:00");
    expect(new Date(`${text}Z`).getUTCDay()).toBe(1);
  });

  it("measures a trade across Paris's change in true time", () => {
    const reading = timeReading(NEW_YORK_SERVER, "Europe/Paris");
    const opened = "2026-03-29T02:00:00";
    const closed = "2026-03-29T06:00:00";
    expect(reading.text(opened)).toBe("2026-03-29T00:00:00");
    expect(reading.text(closed)).toBe("2026-03-29T05:00:00");
    expect(reading.seconds(closed) - reading.seconds(opened)).toBe(4 * 3600);
  });

  it("keeps times when the server clock is unknown or not a clock", () => {
    for (const server of [undefined, "", "Mars/Olympus"]) {
      const reading = timeReading(server, "Europe/Paris");
      expect(reading).toBe(AS_REPORTED);
      expect(reading.text("2026-01-15T10:00:00")).toBe("2026-01-15T10:00:00");
    }
  });

  it("leaves unreadable texts as they are", () => {
    const reading = timeReading("UTC", "Europe/Paris");
    expect(reading.text("15/01/2026 10:00")).toBe("15/01/2026 10:00");
    expect(reading.seconds("15/01/2026 10:00")).toBeNaN();
    // A text that starts like a time already read is still checked whole.
    expect(reading.text("2026-01-15T10:00:00")).toBe("2026-01-15T11:00:00");
    for (const text of ["2026-01-15T10:61:00", "2026-01-15T10:00:0", "2026-01-15T10:00:00Z"])
      expect(reading.text(text)).toBe(text);
  });
});

describe("wall times a zone skips or repeats", () => {
  const paris = clockOf("Europe/Paris");
  it("reads the lost spring hour just after the change", () => {
    expect(wallText(instantOf(paris, utc("2026-03-29T02:30:00")))).toBe("2026-03-29T01:30:00");
  });
  it("reads the repeated autumn hour as its first occurrence", () => {
    expect(wallText(instantOf(paris, utc("2026-10-25T02:30:00")))).toBe("2026-10-25T00:30:00");
    expect(wallText(instantOf(paris, utc("2026-10-25T03:30:00")))).toBe("2026-10-25T02:30:00");
  });
  it("finds a change that is not on the hour (Lord Howe, 30 minutes)", () => {
    const lordHowe = clockOf("Australia/Lord_Howe");
    // Summer time ends 2026-04-05 at 02:00 local (+11) = 15:00 UTC the day before.
    expect(lordHowe.offsetAt(utc("2026-04-04T14:59:59"))).toBe(11 * 3600);
    expect(lordHowe.offsetAt(utc("2026-04-04T15:00:00"))).toBe(10.5 * 3600);
  });
});

describe("server clock names", () => {
  it.each([
    [NEW_YORK_SERVER, true],
    ["Europe/Paris", true],
    ["Etc/GMT-3", true],
    ["UTC", true],
    ["Europe/Pariss", false],
    ["", false],
    ["GMT+2", false],
  ])("%s → %s", (name, valid) => {
    expect(isServerClock(name)).toBe(valid);
  });
});

describe("the clock a screen says it shows", () => {
  it.each([
    [[{}], "heure du rapport"],
    [[{ serverClock: "UTC" }], "heure de lecture (Asia/Tokyo)"],
    [
      [{ serverClock: "UTC" }, {}],
      "heure de lecture (Asia/Tokyo), heure du rapport pour les comptes sans heure du serveur",
    ],
  ])("%j", (accounts, mark) => {
    expect(clockMark(accounts, "Asia/Tokyo")).toBe(mark);
  });
});

// Browser identification and device ids sent in the bind request.

interface BrowserInfo {
  name: string;
  version: string;
}

const PATTERNS: Array<[test: string, name: string, version: RegExp]> = [
  ['msie', 'IE', /msie ([\d.]+)/],
  ['firefox', 'Firefox', /firefox\/([\d.]+)/],
  ['chrome', 'Chrome', /chrome\/([\d.]+)/],
  ['opera', 'Opera', /opera.([\d.]+)/],
  ['safari', 'Safari', /version\/([\d.]+)/],
];

const OTHER: BrowserInfo = { name: 'Other', version: '1.0.0' };

/** Identifies the browser from its user-agent text; a known name without a version reads as "Other". */
export function getBrowser(userAgent: string = globalThis.navigator?.userAgent ?? ''): BrowserInfo {
  const ua = userAgent.toLowerCase();
  for (const [test, name, version] of PATTERNS) {
    if (!ua.includes(test)) continue;
    const m = version.exec(ua);
    return m ? { name, version: m[1] } : OTHER;
  }
  return OTHER;
}

/** A new device id: 32 lower-case hex digits shaped like a version-4 UUID without its dashes. */
export function generateUUID(now: number = Date.now(), random: () => number = Math.random): string {
  let d = now;
  return 'xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx'
    .replace(/[xy]/g, (c) => {
      const r = Math.floor((d + random() * 16) % 16);
      d = Math.floor(d / 16);
      return (c === 'x' ? r : (r & 0x3) | 0x8).toString(16);
    })
    .replace(/-/g, '');
}

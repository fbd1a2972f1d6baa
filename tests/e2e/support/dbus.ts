// A private D-Bus session bus for one scenario, with a stand-in desktop on it (fake-desktop.py) that records
// the launcher-badge signals and, when asked, the desktop notifications. Only the host gets the bus address:
// the scenario never touches a session bus of the machine, and runs where there is none.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const FAKE_DESKTOP = fileURLToPath(new URL('./fake-desktop.py', import.meta.url));

// No service directories: nothing on the machine can be activated onto this bus, so "no notification service"
// stays true whatever is installed.
const CONFIG = (dir: string) => `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=${dir}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`;

export interface LauncherUpdate {
  kind: 'launcher';
  uri: string;
  count: number;
  'count-visible': boolean;
}

export interface Notification {
  kind: 'notify';
  /** The id the stand-in daemon gave it. */
  id: number;
  app: string;
  summary: string;
  body: string;
  icon: string;
  actions: string[];
}

export interface DesktopOptions {
  /** Own org.freedesktop.Notifications on the bus. */
  notifications?: boolean;
  /** What the notification service answers to GetCapabilities (default ["body"]). */
  capabilities?: string[];
  /** Own org.freedesktop.secrets and answer no call: a keyring that hangs. Not with `notifications`. */
  silentSecrets?: boolean;
}

export interface SessionBus {
  /** The value for the host's DBUS_SESSION_BUS_ADDRESS. */
  address: string;
  launcherUpdates(): LauncherUpdate[];
  notifications(): Notification[];
  /** The user clicks the notification `id` (or one of its actions): the daemon signals ActionInvoked. */
  click(id: number, key?: string): Promise<void>;
  /** What the bus and the stand-in desktop wrote to standard error. */
  log(): string;
  stop(): Promise<void>;
}

function readLines(child: ChildProcess, onLine: (line: string) => void): void {
  let pending = '';
  child.stdout!.setEncoding('utf8');
  child.stdout!.on('data', (chunk: string) => {
    pending += chunk;
    let end: number;
    while ((end = pending.indexOf('\n')) >= 0) {
      onLine(pending.slice(0, end));
      pending = pending.slice(end + 1);
    }
  });
}

/** Resolves once `accept` takes a line; later lines still reach `accept`. */
function waitForLine(child: ChildProcess, what: string, accept: (line: string) => boolean, errors: () => string) {
  return new Promise<void>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${what} did not start within 10 s\n${errors()}`)), 10_000);
    const exited = (code: number | null) => reject(new Error(`${what} exited with ${code}\n${errors()}`));
    child.once('exit', exited);
    readLines(child, (line) => {
      if (!accept(line)) return;
      clearTimeout(timer);
      child.off('exit', exited);
      resolve();
    });
  });
}

async function stopChild(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const ended = new Promise<void>((r) => child.once('exit', () => r()));
  child.kill('SIGTERM');
  await Promise.race([ended, new Promise((r) => setTimeout(r, 3_000))]);
  if (child.exitCode === null && child.signalCode === null) {
    child.kill('SIGKILL');
    await ended;
  }
}

/** Starts a bus of its own (dbus-daemon in the foreground, so it is ours to stop) and the stand-in desktop. */
export async function startSessionBus(opts: DesktopOptions = {}): Promise<SessionBus> {
  const dir = mkdtempSync(join(tmpdir(), 'ovix-bus-'));
  const config = join(dir, 'session.conf');
  writeFileSync(config, CONFIG(dir));
  let log = '';
  const daemon = spawn('dbus-daemon', [`--config-file=${config}`, '--nofork', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  daemon.stderr!.on('data', (d) => (log += d));
  const events: Array<LauncherUpdate | Notification | { kind: string }> = [];
  let desktop: ChildProcess | undefined;
  try {
    let address = '';
    await waitForLine(daemon, 'dbus-daemon', (line) => Boolean((address ||= line.trim())), () => log);
    const args = [FAKE_DESKTOP];
    if (opts.notifications) args.push('--notifications', '--capabilities', (opts.capabilities ?? ['body']).join(','));
    if (opts.silentSecrets) args.push('--silent-secrets');
    desktop = spawn('/usr/bin/python3', args, {
      env: { PATH: process.env.PATH, DBUS_SESSION_BUS_ADDRESS: address },
      stdio: ['pipe', 'pipe', 'pipe'],
    });
    desktop.stderr!.on('data', (d) => (log += d));
    await waitForLine(desktop, 'the stand-in desktop', (line) => {
      const event = JSON.parse(line) as { kind: string };
      events.push(event);
      return event.kind === 'ready';
    }, () => log);
    const running = desktop;
    return {
      address,
      launcherUpdates: () => events.filter((e): e is LauncherUpdate => e.kind === 'launcher'),
      notifications: () => events.filter((e): e is Notification => e.kind === 'notify'),
      async click(id, key = 'default') {
        const clicks = () => events.filter((e) => e.kind === 'clicked').length;
        const before = clicks();
        running.stdin!.write(JSON.stringify({ click: id, key }) + '\n');
        // Sent on the bus once the stand-in says so.
        for (let i = 0; i < 100 && clicks() === before; i++) await new Promise((r) => setTimeout(r, 50));
      },
      log: () => log,
      async stop() {
        await stopChild(running);
        await stopChild(daemon);
        rmSync(dir, { recursive: true, force: true });
      },
    };
  } catch (error) {
    if (desktop) await stopChild(desktop);
    await stopChild(daemon);
    rmSync(dir, { recursive: true, force: true });
    throw error;
  }
}

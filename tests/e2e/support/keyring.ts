// A real Secret Service on a scenario's private session bus: gnome-keyring-daemon with only its secrets part, its
// home and keyrings in a temporary directory, the login keyring created and unlocked at start with a throw-away
// password given on standard input, so nothing ever prompts. Items are read back through the service itself with
// secret-tool, the way any other client of the keyring would see them.
import { execFile, spawn, type ChildProcess } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);

export interface SecretItem {
  label: string;
  /** The secret as the service hands it out (QtKeychain keeps binary data as Base64, with type=base64). */
  secret: string;
  attributes: Record<string, string>;
}

export interface SecretService {
  /** The items whose attribute `name` is `value`. */
  search(name: string, value: string): Promise<SecretItem[]>;
  /** What the daemon wrote to standard output and error. */
  log(): string;
  stop(): Promise<void>;
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

async function nameHasOwner(address: string, name: string): Promise<boolean> {
  const { stdout } = await run('dbus-send', [`--bus=${address}`, '--print-reply', '--dest=org.freedesktop.DBus',
    '/org/freedesktop/DBus', 'org.freedesktop.DBus.NameHasOwner', `string:${name}`]);
  return /boolean true/.test(stdout);
}

async function stopChild(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const ended = new Promise<void>((r) => child.once('exit', () => r()));
  child.kill('SIGTERM');
  await Promise.race([ended, sleep(3_000)]);
  if (child.exitCode === null && child.signalCode === null) {
    child.kill('SIGKILL');
    await ended;
  }
}

/**
 * secret-tool prints each item's header, label and secret on standard output and its attributes on standard
 * error; each stream keeps the items' order, so the n-th attribute block belongs to the n-th item.
 */
function parseSearch(stdout: string, stderr: string): SecretItem[] {
  const items: SecretItem[] = [];
  for (const line of stdout.split('\n')) {
    if (/^\[.*\]$/.test(line)) items.push({ label: '', secret: '', attributes: {} });
    const field = /^(label|secret) = (.*)$/.exec(line);
    if (field && items.length) items.at(-1)![field[1] as 'label' | 'secret'] = field[2];
  }
  let index = -1;
  let seen = new Set<string>();
  for (const line of stderr.split('\n')) {
    const attribute = /^attribute\.([^ ]+) = (.*)$/.exec(line);
    if (!attribute) continue;
    // A repeated name starts the next item's block.
    if (index < 0 || seen.has(attribute[1])) {
      index++;
      seen = new Set();
    }
    seen.add(attribute[1]);
    if (items[index]) items[index].attributes[attribute[1]] = attribute[2];
  }
  return items;
}

/** Starts the keyring daemon on the bus at `address` and waits until it owns org.freedesktop.secrets. */
export async function startSecretService(address: string): Promise<SecretService> {
  const dir = mkdtempSync(join(tmpdir(), 'ovix-keyring-'));
  const runtime = join(dir, 'run');
  mkdirSync(runtime, { mode: 0o700 });
  const env = {
    PATH: process.env.PATH,
    HOME: dir,
    XDG_DATA_HOME: join(dir, 'data'),
    XDG_CONFIG_HOME: join(dir, 'config'),
    XDG_CACHE_HOME: join(dir, 'cache'),
    XDG_RUNTIME_DIR: runtime,
    DBUS_SESSION_BUS_ADDRESS: address,
  };
  let log = '';
  // In the foreground it stays our child, to stop by its id.
  const daemon = spawn('gnome-keyring-daemon', ['--foreground', '--components=secrets', '--unlock'], {
    env,
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  daemon.stdout!.on('data', (d) => (log += d));
  daemon.stderr!.on('data', (d) => (log += d));
  daemon.stdin!.end('throw-away-keyring-password');

  const stop = async () => {
    await stopChild(daemon);
    rmSync(dir, { recursive: true, force: true });
  };
  try {
    const deadline = Date.now() + 10_000;
    while (!(await nameHasOwner(address, 'org.freedesktop.secrets'))) {
      if (daemon.exitCode !== null) throw new Error(`gnome-keyring-daemon exited with ${daemon.exitCode}\n${log}`);
      if (Date.now() > deadline) throw new Error(`gnome-keyring-daemon did not take its bus name within 10 s\n${log}`);
      await sleep(100);
    }
  } catch (error) {
    await stop();
    throw error;
  }

  return {
    async search(name, value) {
      const { stdout, stderr } = await run('secret-tool', ['search', '--all', name, value], { env });
      return parseSearch(stdout, stderr);
    },
    log: () => log,
    stop,
  };
}

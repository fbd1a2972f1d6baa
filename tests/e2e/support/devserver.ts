// Starts the reference server (build/devserver/devserver) for a scenario: its own ports, a
// temporary data directory, the built client served from its origin, and a fixed verification
// code so registration can be driven end to end.
import type { ChildProcess } from 'node:child_process';
import { spawnTied } from './tied-child';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
const binary = join(root, 'build/devserver/devserver');

export interface DevserverOptions {
  /** Seed the demo people, groups and 小澜. */
  demo?: boolean;
  /** Built client to serve at "/"; defaults to the repository's client/dist when it exists. */
  clientDir?: string;
  /** Verification code every registration gets (default "246810"). */
  smsCode?: string;
  /** Delay before 小澜 answers, in milliseconds (default 300). */
  replyDelayMs?: number;
}

export interface Devserver {
  apiBase: string;
  pushUrl: string;
  httpPort: number;
  pushPort: number;
  dataDir: string;
  smsCode: string;
  /** What the server wrote to standard error so far (verification codes, failures). */
  log(): string;
  stop(): Promise<void>;
}

export async function startDevserver(opts: DevserverOptions = {}): Promise<Devserver> {
  if (!existsSync(binary)) throw new Error(`${binary} is missing: run scripts/build first`);
  const dataDir = mkdtempSync(join(tmpdir(), 'ovix-devserver-'));
  const smsCode = opts.smsCode ?? '246810';
  const clientDir = opts.clientDir ?? join(root, 'client/dist');
  const args = ['--http-port', '0', '--push-port', '0', '--data-dir', dataDir, '--fixed-sms-code', smsCode,
    '--reply-delay-ms', String(opts.replyDelayMs ?? 300)];
  if (opts.demo) args.push('--demo');
  if (existsSync(join(clientDir, 'index.html'))) args.push('--client-dir', clientDir);

  const child = spawnTied(binary, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr!.on('data', (chunk) => { stderr += chunk; });

  // Ports are chosen by the server itself (port 0) and read from its start-up line, so two
  // scenarios can never race for the same free port.
  const started = await new Promise<{ apiBase: string; pushUrl: string }>((resolvePromise, reject) => {
    let stdout = '';
    const timer = setTimeout(() => fail(new Error('devserver did not start within 20 s')), 20_000);
    const fail = (error: Error) => {
      clearTimeout(timer);
      child.kill('SIGKILL');
      reject(new Error(`${error.message}\n${stderr}`));
    };
    child.once('exit', (code) => fail(new Error(`devserver exited with ${code}`)));
    child.stdout!.on('data', (chunk) => {
      stdout += chunk;
      const match = /devserver: http (\S+) push (\S+)/.exec(stdout);
      if (match) {
        clearTimeout(timer);
        child.removeAllListeners('exit');
        resolvePromise({ apiBase: match[1], pushUrl: match[2] });
      }
    });
  });

  return {
    ...started,
    httpPort: Number(new URL(started.apiBase).port),
    pushPort: Number(new URL(started.pushUrl).port),
    dataDir,
    smsCode,
    log: () => stderr,
    stop: () => stopProcess(child).finally(() => rmSync(dataDir, { recursive: true, force: true })),
  };
}

function stopProcess(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolvePromise) => {
    const force = setTimeout(() => child.kill('SIGKILL'), 5_000);
    child.once('exit', () => {
      clearTimeout(force);
      resolvePromise();
    });
    child.kill('SIGTERM');
  });
}

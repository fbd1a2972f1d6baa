// A private X server for a scenario: window focus and showing or hiding only exist on a real display.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';

export interface Xvfb {
  display: string;
  stop(): void;
}

export async function startXvfb(): Promise<Xvfb> {
  const first = 90 + Math.floor(Math.random() * 100);
  for (let n = first; n < first + 20; n++) {
    if (existsSync(`/tmp/.X${n}-lock`)) continue;
    const child: ChildProcess = spawn('Xvfb', [`:${n}`, '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], { stdio: 'ignore' });
    for (let i = 0; i < 50 && child.exitCode === null; i++) {
      if (existsSync(`/tmp/.X11-unix/X${n}`)) return { display: `:${n}`, stop: () => child.kill() };
      await new Promise((r) => setTimeout(r, 100));
    }
    child.kill();
  }
  throw new Error('Xvfb did not start');
}

// Programs a scenario starts end with the test process that started them: a host or a devserver left behind by
// an interrupted run keeps its renderers busy retrying a server that is gone, for as long as the machine runs.
import { spawn, type ChildProcess, type SpawnOptions } from 'node:child_process';

/** Starts `binary` so that the kernel sends it SIGTERM should this process die first (setpriv execs it: same pid). */
export function spawnTied(binary: string, args: readonly string[], options: SpawnOptions): ChildProcess {
  return spawn('setpriv', ['--pdeathsig', 'TERM', '--', binary, ...args], options);
}

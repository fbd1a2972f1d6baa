// How the window helpers move the page outside the host. The shell installs the router's push at start-up;
// until then a plain location change does the job.
type Navigate = (path: string) => unknown;

let navigate: Navigate = (path) => window.location.assign(path);

export function setNavigator(fn: Navigate): void {
  navigate = fn;
}

export function navigateTo(path: string): unknown {
  return navigate(path);
}

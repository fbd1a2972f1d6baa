import { defineConfig } from '@playwright/test';

// Scenarios start their own reference server and, where needed, the desktop host (see support/).
// One worker: the machines have two cores and each scenario runs several processes.
export default defineConfig({
  testDir: './scenarios',
  workers: 1,
  // A scenario that fails once and passes on its second run is reported as flaky, not hidden: on two loaded
  // cores a page can miss a timing now and then, and the report names each one for a look.
  retries: 1,
  timeout: 60_000,
  expect: { timeout: 10_000 },
  reporter: [['list']],
  // The client marks elements for tests with data-test="…".
  use: { trace: 'off', testIdAttribute: 'data-test' },
});

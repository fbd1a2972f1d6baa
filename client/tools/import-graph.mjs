#!/usr/bin/env node
// Prints the client's import graph in the figures a reviewer asks for: imports from core into features (and
// into anything else outside core), imports from the shared store into features, import cycles between files,
// and the source files longer than 400 lines.
// Usage: node tools/import-graph.mjs [--json]
import { readFileSync, readdirSync, statSync, existsSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const skip = new Set(['node_modules', 'dist', 'tools', 'public', 'static', 'assets']);

function sources(dir, out = []) {
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) {
      if (!skip.has(name)) sources(path, out);
    } else if (/\.(ts|vue)$/.test(name) && !name.endsWith('.d.ts')) {
      out.push(path);
    }
  }
  return out;
}

// Static imports and re-exports (1: `import type` / `export type`, which vanish at run time), dynamic imports (3)
// and side-effect imports (4).
const specifier = /(?:import|export)\s+(type\s)?[^'"]*?from\s*['"]([^'"]+)['"]|import\s*\(\s*['"]([^'"]+)['"]\s*\)|import\s+['"]([^'"]+)['"]/g;

function resolveImport(from, target) {
  let base;
  if (target.startsWith('@/')) base = join(root, target.slice(2));
  else if (target.startsWith('.')) base = resolve(dirname(from), target);
  else return null;
  for (const candidate of [base, `${base}.ts`, `${base}.vue`, join(base, 'index.ts')]) {
    if (existsSync(candidate) && statSync(candidate).isFile()) return candidate;
  }
  return null;
}

/** Every file's imports; `runtime` leaves out type-only and dynamic ones, which cannot take part in a load cycle. */
export function importGraph() {
  const files = sources(root);
  const graph = new Map();
  const runtime = new Map();
  for (const file of files) {
    const text = readFileSync(file, 'utf8');
    const targets = new Set();
    const loaded = new Set();
    for (const match of text.matchAll(specifier)) {
      const target = resolveImport(file, match[2] ?? match[3] ?? match[4]);
      if (!target) continue;
      targets.add(target);
      if (!match[1] && !match[3]) loaded.add(target);
    }
    graph.set(file, targets);
    runtime.set(file, loaded);
  }
  return { graph, runtime };
}

const rel = (file) => relative(root, file);
const isTest = (file) => file.endsWith('.test.ts');

function cycles(graph) {
  // Strongly connected components (Tarjan) over the non-test files; each component of two or more is a cycle.
  let index = 0;
  const stack = [];
  const info = new Map();
  const found = [];
  const visit = (node) => {
    info.set(node, { index, low: index, onStack: true });
    index += 1;
    stack.push(node);
    for (const next of graph.get(node) ?? []) {
      if (isTest(next) || !graph.has(next)) continue;
      if (!info.has(next)) {
        visit(next);
        info.get(node).low = Math.min(info.get(node).low, info.get(next).low);
      } else if (info.get(next).onStack) {
        info.get(node).low = Math.min(info.get(node).low, info.get(next).index);
      }
    }
    if (info.get(node).low === info.get(node).index) {
      const component = [];
      let member;
      do {
        member = stack.pop();
        info.get(member).onStack = false;
        component.push(member);
      } while (member !== node);
      if (component.length > 1) found.push(component.map(rel).sort());
    }
  };
  for (const node of graph.keys()) if (!isTest(node) && !info.has(node)) visit(node);
  return found;
}

function report() {
  const { graph, runtime } = importGraph();
  const coreToFeatures = [];
  const coreOutward = [];
  const storeToFeatures = [];
  for (const [file, targets] of graph) {
    if (rel(file).startsWith('store/') && !isTest(file)) {
      for (const target of targets) {
        if (rel(target).startsWith('features/')) storeToFeatures.push(`${rel(file)} -> ${rel(target)}`);
      }
    }
    if (!rel(file).startsWith('core/') || isTest(file)) continue;
    for (const target of targets) {
      if (rel(target).startsWith('features/')) coreToFeatures.push(`${rel(file)} -> ${rel(target)}`);
      else if (!rel(target).startsWith('core/')) coreOutward.push(`${rel(file)} -> ${rel(target)}`);
    }
  }
  const long = [...graph.keys()]
    .map((file) => ({ file: rel(file), lines: readFileSync(file, 'utf8').split('\n').length - 1 }))
    .filter((entry) => entry.lines > 400)
    .sort((a, b) => b.lines - a.lines);
  const found = cycles(runtime);
  const result = {
    files: graph.size,
    coreToFeatures: coreToFeatures.sort(),
    coreToOther: coreOutward.sort(),
    storeToFeatures: storeToFeatures.sort(),
    cycles: found,
    longFiles: long,
  };
  if (process.argv.includes('--json')) {
    console.log(JSON.stringify(result, null, 2));
    return;
  }
  console.log(`files: ${result.files}`);
  console.log(`core -> features: ${coreToFeatures.length}`);
  for (const edge of result.coreToFeatures) console.log(`  ${edge}`);
  console.log(`core -> elsewhere outside core (config, store, app): ${coreOutward.length}`);
  for (const edge of result.coreToOther) console.log(`  ${edge}`);
  console.log(`store -> features: ${storeToFeatures.length}`);
  for (const edge of result.storeToFeatures) console.log(`  ${edge}`);
  console.log(`cycles of static value imports (strongly connected groups of files): ${found.length}`);
  for (const group of found) console.log(`  [${group.length}] ${group.join(', ')}`);
  console.log(`files over 400 lines: ${long.length}`);
  for (const entry of long) console.log(`  ${entry.lines} ${entry.file}`);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) report();

import { relative } from 'node:path';
import { describe, expect, it } from 'vitest';
// @ts-expect-error the graph script is plain Node without type declarations
import { importGraph, root as client } from '../tools/import-graph.mjs';

describe('the client core', () => {
  it('imports nothing from the features', () => {
    const { graph } = importGraph() as { graph: Map<string, Set<string>> };
    const edges: string[] = [];
    for (const [file, targets] of graph) {
      const from = relative(client, file);
      if (!from.startsWith('core/')) continue;
      for (const target of targets) {
        const to = relative(client, target);
        if (to.startsWith('features/')) edges.push(`${from} -> ${to}`);
      }
    }
    expect(edges).toEqual([]);
  });
});

// receipt_print_raster as the page calls it, in the real host under X:
// a 576 x 2000 RGBA receipt through invokeBinary against the same pixels as a
// JSON list through invoke, each timed from the page's call to the last byte
// arriving at a loopback network printer. Prints one JSON line of figures.
import net from 'node:net';
import {desktopSession} from '../../e2e/lib/desktop.mjs';

const width = 576;
const height = 2000;
const binaryRuns = Number(process.env.BINARY_RUNS ?? 9);
// The JSON path takes seconds a call; one run shows the ratio well enough.
const jsonRuns = Number(process.env.JSON_RUNS ?? 1);

const now = () => performance.timeOrigin + performance.now();
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The printer: each connection is one job; its end is the job's last byte.
const jobs = [];
let wake = null;
const printer = net.createServer((socket) => {
  let bytes = 0;
  socket.on('data', (d) => (bytes += d.length));
  socket.on('end', () => {
    jobs.push({at: now(), bytes});
    socket.end();
    wake?.();
  });
});
await new Promise((r) => printer.listen(0, '127.0.0.1', r));
const port = printer.address().port;
const nextJob = (timeoutMs) => new Promise((resolve, reject) => {
  const timer = setTimeout(() => reject(new Error('no job reached the printer')), timeoutMs);
  const check = () => {
    if (jobs.length === 0) return void (wake = check);
    clearTimeout(timer);
    wake = null;
    resolve(jobs.shift());
  };
  check();
});

const {session, dispose} = await desktopSession();
try {
  // The pixels as the renderer hands them over, and as the JSON list the
  // page would build from them; both ready before the clock starts.
  await session.script(`
    const px = new Uint8Array(${width * height * 4}).fill(255);
    for (let i = 0; i < px.length; i += 4) if ((i >> 2) % 7 === 0) px[i] = px[i + 1] = px[i + 2] = 0;
    window.__benchPixels = px;
    window.__benchList = Array.from(px);
    return true;`);
  const call = (kind) => session.asyncScript(`
    const input = {width: ${width}, height: ${height}, host: '127.0.0.1', port: ${port}};
    const host = window.__VERBIX_HOST__;
    const t0 = performance.timeOrigin + performance.now();
    const p = ${JSON.stringify(kind)} === 'binary'
        ? host.invokeBinary('receipt_print_raster', {input}, window.__benchPixels)
        : host.invoke('receipt_print_raster', {input: {...input, pixels: window.__benchList}});
    p.then((value) => done({t0, value}), (e) => done({t0, error: String(e && e.message)}));`);
  const measure = async (kind, runs) => {
    const times = [];
    for (let i = 0; i < runs; ++i) {
      const r = await call(kind);
      if (r.error || r.value?.method !== 'network') throw new Error(`${kind}: ${JSON.stringify(r)}`);
      const job = await nextJob(60000);
      if (job.bytes !== r.value.bytes) throw new Error(`${kind}: ${job.bytes} of ${r.value.bytes} bytes`);
      times.push(job.at - r.t0);
    }
    return times;
  };
  const binary = await measure('binary', binaryRuns);
  const list = await measure('json', jsonRuns);
  console.log(JSON.stringify({binary_ms: median(binary), json_ms: median(list), binary, json: list}));
} finally {
  await dispose();
  printer.close();
}

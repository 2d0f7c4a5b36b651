// A network receipt printer on loopback: it keeps the bytes of each connection as one job, and
// reads the raster picture (GS v 0) back out of a job.
import {createServer} from 'node:net';

export async function loopbackPrinter() {
  const jobs = [];
  const waiting = [];
  const server = createServer((socket) => {
    const chunks = [];
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('end', () => {
      const job = Buffer.concat(chunks);
      const next = waiting.shift();
      if (next) next(job);
      else jobs.push(job);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    port: server.address().port,
    // The next finished job, or an error after `timeoutMs`.
    nextJob(timeoutMs = 15000) {
      if (jobs.length > 0) return Promise.resolve(jobs.shift());
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error('no print job arrived')), timeoutMs);
        waiting.push((job) => {
          clearTimeout(timer);
          resolve(job);
        });
      });
    },
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// The first raster image of an ESC/POS job: width in dots, rows, and a 0/1 value per dot
// (1 = black), rows top to bottom.
export function decodeRaster(job) {
  const start = job.indexOf(Buffer.from([0x1d, 0x76, 0x30]));
  if (start < 0) throw new Error('the job holds no raster image (GS v 0)');
  const rowBytes = job.readUInt16LE(start + 4);
  const height = job.readUInt16LE(start + 6);
  const data = job.subarray(start + 8, start + 8 + rowBytes * height);
  if (data.length !== rowBytes * height) throw new Error('the raster image is cut short');
  const width = rowBytes * 8;
  const dots = new Uint8Array(width * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      dots[y * width + x] = (data[y * rowBytes + (x >> 3)] >> (7 - (x & 7))) & 1;
    }
  }
  return {width, height, dots, mode: job[start + 3], before: job.subarray(0, start), after: job.subarray(start + 8 + data.length)};
}

// Rows with at least one black dot.
export function printedRows({width, height, dots}) {
  let rows = 0;
  for (let y = 0; y < height; y++) {
    if (dots.subarray(y * width, (y + 1) * width).some((dot) => dot === 1)) rows++;
  }
  return rows;
}

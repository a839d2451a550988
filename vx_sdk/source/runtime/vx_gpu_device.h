// What the per-operation host needs to know of the GPU subsystem: whether an
// object sits on a GPU device, that device's compute queue and whether its GPU
// system can compute. The GPU subsystem derives its real objects from these.

#pragma once

#include <memory>

/// A compute queue of a GPU device. Opaque outside the GPU subsystem; the
/// host only hands the handle on.
class vx_gpu_compute_queue
{
  public:
    virtual ~vx_gpu_compute_queue() = default;
};

/// The GPU system a device belongs to.
class vx_gpu_system
{
  public:
    virtual ~vx_gpu_system() = default;

    /// Whether this system can run compute work at all.
    virtual bool CanCompute() const = 0;
};

/// A GPU device.
class vx_gpu_device
{
  public:
    virtual ~vx_gpu_device() = default;

    /// The device's compute queue; empty when it has none.
    virtual std::shared_ptr<vx_gpu_compute_queue> ComputeQueue() const = 0;

    /// The device's GPU system; empty when it is not known.
    virtual std::shared_ptr<vx_gpu_system> System() const = 0;
};

/// An object that may live on a GPU device (a negative's GPU resources, an
/// image, a pipe).
class vx_gpu_device_holder
{
  public:
    virtual ~vx_gpu_device_holder() = default;

    /// The device, or empty when the object has none.
    virtual std::shared_ptr<vx_gpu_device> GPUDevice() const = 0;
};

/// The holder's device's compute queue, or empty (no device, or a device
/// without compute queue).
inline std::shared_ptr<vx_gpu_compute_queue> ComputeQueueSharedPtr(const vx_gpu_device_holder& holder)
{
    std::shared_ptr<vx_gpu_device> device = holder.GPUDevice();
    return device ? device->ComputeQueue() : nullptr;
}

/// The holder's device's GPU system, or empty.
inline std::shared_ptr<vx_gpu_system> SystemSharedPtr(const vx_gpu_device_holder& holder)
{
    std::shared_ptr<vx_gpu_device> device = holder.GPUDevice();
    return device ? device->System() : nullptr;
}
